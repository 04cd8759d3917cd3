/*
 * Gives the tests an expectation for the Triple DES report cipher built with OpenSSL, plus hex
 * helpers for pinned values. Md5 feeds ReferenceTripleDesKey, and ReferenceTripleDesEncrypt uses
 * that 24-byte key in one CBC pass over the whole text. A match with CEncryption therefore shows
 * that its chunks continue a single chain and that only the last chunk is padded.
 */
#include "reference_cipher.h"

#include <openssl/evp.h>

#include <memory>
#include <stdexcept>

namespace {

std::string Md5(const std::string& data) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  if (EVP_Digest(data.data(), data.size(), digest, &length, EVP_md5(), nullptr) != 1) {
    throw std::runtime_error("MD5 failed");
  }
  return std::string(reinterpret_cast<char*>(digest), length);
}

}  // namespace

// Lowercase digits, high nibble first: the byte 0xd1 gives "d1".
std::string Hex(const std::string& bytes) {
  static const char kDigits[] = "0123456789abcdef";
  std::string hex;
  for (unsigned char c : bytes) {
    hex += kDigits[c >> 4];
    hex += kDigits[c & 15];
  }
  return hex;
}

std::string FromHex(const std::string& hex) {
  std::string bytes;
  // A trailing odd digit is dropped, and a pair that is not hex makes std::stoi throw.
  for (size_t i = 0; i + 1 < hex.size(); i += 2) {
    bytes += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
  }
  return bytes;
}

// The 16-byte MD5 of the pass phrase is XORed into the start of a 64-byte 0x36 buffer and of a
// 64-byte 0x5c buffer. The two MD5s of those buffers give 32 bytes, and the first 24 form the
// three DES keys.
std::string ReferenceTripleDesKey(const std::string& passPhrase) {
  const std::string k = Md5(passPhrase);
  std::string b1(64, '\x36');
  std::string b2(64, '\x5c');
  for (size_t i = 0; i < k.size(); ++i) {
    b1[i] = static_cast<char>(b1[i] ^ k[i]);
    b2[i] = static_cast<char>(b2[i] ^ k[i]);
  }
  return (Md5(b1) + Md5(b2)).substr(0, 24);
}

std::string ReferenceTripleDesEncrypt(const std::string& passPhrase, const std::string& plain) {
  const std::string key = ReferenceTripleDesKey(passPhrase);
  const unsigned char iv[8] = {};
  std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)> context(EVP_CIPHER_CTX_new(),
                                                                        EVP_CIPHER_CTX_free);
  EVP_EncryptInit_ex(context.get(), EVP_des_ede3_cbc(), nullptr,
                     reinterpret_cast<const unsigned char*>(key.data()), iv);
  // Example: 2000 bytes stay 2000 with padding off, 2001 bytes become 2008, and empty input gives
  // empty output.
  const bool padded = plain.size() % 1000 != 0;
  EVP_CIPHER_CTX_set_padding(context.get(), padded ? 1 : 0);
  std::string out(plain.size() + 16, '\0');
  int length = 0;
  int finalLength = 0;
  auto* buffer = reinterpret_cast<unsigned char*>(out.data());
  EVP_EncryptUpdate(context.get(), buffer, &length,
                    reinterpret_cast<const unsigned char*>(plain.data()),
                    static_cast<int>(plain.size()));
  EVP_EncryptFinal_ex(context.get(), buffer + length, &finalLength);
  out.resize(static_cast<size_t>(length + finalLength));
  return out;
}
