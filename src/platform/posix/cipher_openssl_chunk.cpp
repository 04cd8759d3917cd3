/*
 * Runs one OpenSSL cipher context in one direction for a CryptoAPI-style chunked transfer. Start
 * fetches the cipher, sets RC2's effective key bits, the key length and a zero IV, and turns
 * OpenSSL's padding off. Process then transforms each non-final chunk in place, and for a block
 * cipher it hands the final chunk to EncryptFinal or DecryptFinal, which add or check the padding
 * themselves. The context carries the chaining state between calls, so chunks must arrive in
 * order.
 */
#include "platform/posix/cipher_openssl_chunk.h"

#include <openssl/core_names.h>
#include <openssl/params.h>

#include "platform/cipher.h"
#include "platform/cipher_padding.h"
#include "platform/posix/cipher_openssl_library.h"

namespace platform::openssl {
namespace {

// The Base provider limits RC2 to 40 effective key bits.
constexpr size_t kRc2EffectiveKeyBits = 40;

}  // namespace

uint32_t ChunkCipher::Start(uint32_t algorithm, const std::string& key, Direction direction) {
  const EVP_CIPHER* cipher = CipherFor(algorithm);
  if (!cipher) return kNteProviderDllFail;
  // Starting again replaces any earlier context, so the chain begins afresh from the zero IV.
  context_.reset(EVP_CIPHER_CTX_new());
  if (!context_) return kNteFail;
  direction_ = direction;
  const int encrypt = direction == Direction::kEncrypt ? 1 : 0;

  // The cipher first, so its parameters can be set before the key is scheduled.
  size_t effectiveBits = kRc2EffectiveKeyBits;
  OSSL_PARAM rc2Params[] = {
      OSSL_PARAM_construct_size_t(OSSL_CIPHER_PARAM_RC2_KEYBITS, &effectiveBits),
      OSSL_PARAM_construct_end()};
  if (EVP_CipherInit_ex2(context_.get(), cipher, nullptr, nullptr, encrypt,
                         algorithm == kCipherRc2 ? rc2Params : nullptr) != 1) {
    return kNteFail;
  }
  // A key length the cipher does not take fails here as a bad key, before the key itself is given.
  if (EVP_CIPHER_CTX_set_key_length(context_.get(), static_cast<int>(key.size())) != 1) {
    return kNteBadKey;
  }
  const unsigned char zeroIv[EVP_MAX_IV_LENGTH] = {};
  if (EVP_CipherInit_ex2(context_.get(), nullptr,
                         reinterpret_cast<const unsigned char*>(key.data()), zeroIv, encrypt,
                         nullptr) != 1) {
    return kNteBadKey;
  }
  // Padding is ours to add and check, only on the final chunk.
  EVP_CIPHER_CTX_set_padding(context_.get(), 0);
  // RC4 reports a block size of 1, so it never takes the padding path, and any chunk length counts
  // as whole blocks.
  blockLength_ = static_cast<size_t>(EVP_CIPHER_CTX_get_block_size(context_.get()));
  return 0;
}

bool ChunkCipher::Transform(unsigned char* buffer, size_t length) {
  if (length == 0) return true;
  int produced = 0;
  // Input and output share the buffer; with padding off, an update yields exactly as many bytes as
  // it takes, so any other count is treated as a failure.
  return EVP_CipherUpdate(context_.get(), buffer, &produced, buffer, static_cast<int>(length)) ==
             1 &&
         static_cast<size_t>(produced) == length;
}

uint32_t ChunkCipher::Process(unsigned char* buffer, size_t dataLength, size_t bufferSize,
                              bool final, size_t* resultLength) {
  *resultLength = 0;
  if (!context_) return kNteBadKey;
  if (final && blockLength_ > 1) {
    return direction_ == Direction::kEncrypt
               ? EncryptFinal(buffer, dataLength, bufferSize, resultLength)
               : DecryptFinal(buffer, dataLength, resultLength);
  }
  if (dataLength % blockLength_ != 0) return kNteBadData;
  if (!Transform(buffer, dataLength)) return kNteFail;
  *resultLength = dataLength;
  return 0;
}

uint32_t ChunkCipher::EncryptFinal(unsigned char* buffer, size_t dataLength, size_t bufferSize,
                                   size_t* resultLength) {
  // With PKCS #5 padding and 8-byte blocks, 13 bytes gain 3 and 16 bytes gain a full block of 8,
  // so bufferSize must allow up to one block beyond the data.
  const size_t paddedLength = dataLength + PaddingLength(dataLength, blockLength_);
  if (paddedLength > bufferSize) return kNteBadLen;
  AppendPadding(buffer, dataLength, blockLength_);
  if (!Transform(buffer, paddedLength)) return kNteFail;
  *resultLength = paddedLength;
  return 0;
}

uint32_t ChunkCipher::DecryptFinal(unsigned char* buffer, size_t dataLength,
                                   size_t* resultLength) {
  // Ciphertext that is empty or not whole blocks cannot hold a padding block, so it is refused
  // before decrypting.
  if (dataLength == 0 || dataLength % blockLength_ != 0) return kNteBadData;
  if (!Transform(buffer, dataLength)) return kNteFail;
  const size_t padding = ValidPaddingLength(buffer, dataLength, blockLength_);
  // A padding length of 0 means the padding did not check; the buffer is already decrypted but the
  // chunk is reported as bad data.
  if (padding == 0) return kNteBadData;
  *resultLength = dataLength - padding;
  return 0;
}

}  // namespace platform::openssl
