#pragma once
// One derived key in use: encrypts or decrypts a run of chunks the way
// CryptEncrypt and CryptDecrypt do. The cipher state (the CBC chain, the RC4
// stream) carries from one chunk to the next; block ciphers run in CBC mode
// from an all-zero initialisation vector, and only the call with the final
// flag adds (encryption) or checks and removes (decryption) PKCS #5 padding.
#include <openssl/evp.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace platform::openssl {

class ChunkCipher {
 public:
  enum class Direction { kEncrypt, kDecrypt };

  ChunkCipher() = default;
  ChunkCipher(const ChunkCipher&) = delete;
  ChunkCipher& operator=(const ChunkCipher&) = delete;

  // Key bytes as DeriveKey makes them. Returns 0 or an NTE_ error code.
  uint32_t Start(uint32_t algorithm, const std::string& key, Direction direction);

  // Transforms dataLength bytes of buffer in place; *resultLength receives
  // how many bytes of buffer now hold the result. A non-final chunk of a
  // block cipher must be whole blocks; encryption's final chunk needs room
  // for a padding block within bufferSize. Returns 0 or an NTE_ error code.
  uint32_t Process(unsigned char* buffer, size_t dataLength, size_t bufferSize, bool final,
                   size_t* resultLength);

 private:
  struct ContextFree {
    void operator()(EVP_CIPHER_CTX* context) const { EVP_CIPHER_CTX_free(context); }
  };

  bool Transform(unsigned char* buffer, size_t length);
  uint32_t EncryptFinal(unsigned char* buffer, size_t dataLength, size_t bufferSize,
                        size_t* resultLength);
  uint32_t DecryptFinal(unsigned char* buffer, size_t dataLength, size_t* resultLength);

  std::unique_ptr<EVP_CIPHER_CTX, ContextFree> context_;
  Direction direction_ = Direction::kEncrypt;
  size_t blockLength_ = 1;
};

}  // namespace platform::openssl
