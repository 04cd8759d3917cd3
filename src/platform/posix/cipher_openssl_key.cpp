/*
 * Reproduces CryptDeriveKey's bytes with OpenSSL. DeriveKey hashes the pass phrase with MD5; for
 * triple DES it stretches the 16-byte digest to 32 bytes and keeps 24, and for RC2 and RC4 it
 * keeps 5 digest bytes followed by zero salt.
 */
#include "platform/posix/cipher_openssl_key.h"

#include "platform/cipher.h"
#include "platform/posix/cipher_openssl_library.h"

namespace platform::openssl {
namespace {

constexpr size_t kTripleDesKeyLength = 24;
constexpr size_t kBaseKeyLength = 5;    // 40 bits
constexpr size_t kBaseSaltLength = 11;  // zero bytes after the key
constexpr size_t kExpansionPadLength = 64;

// A digest shorter than the key is stretched the way CryptDeriveKey does it:
// the digest XORed into 64 bytes of 0x36 and of 0x5C, each block hashed again.
bool ExpandDigest(const std::string& digest, std::string* expanded) {
  std::string inner(kExpansionPadLength, '\x36');
  std::string outer(kExpansionPadLength, '\x5C');
  // An MD5 digest is 16 bytes, well within the 64-byte pads, so every index stays in range.
  for (size_t i = 0; i < digest.size(); ++i) {
    inner[i] = static_cast<char>(inner[i] ^ digest[i]);
    outer[i] = static_cast<char>(outer[i] ^ digest[i]);
  }
  std::string innerDigest;
  std::string outerDigest;
  if (!Md5(inner, &innerDigest) || !Md5(outer, &outerDigest)) return false;
  *expanded = innerDigest + outerDigest;
  return true;
}

}  // namespace

bool Md5(std::string_view data, std::string* digest) {
  const EVP_MD* md5 = Md5Digest();
  if (!md5) return false;
  unsigned char bytes[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  if (EVP_Digest(data.data(), data.size(), bytes, &length, md5, nullptr) != 1) return false;
  digest->assign(reinterpret_cast<const char*>(bytes), length);
  return true;
}

bool DeriveKey(uint32_t algorithm, std::string_view passPhrase, std::string* key,
               uint32_t* error) {
  if (algorithm != kCipherTripleDes && algorithm != kCipherRc4 && algorithm != kCipherRc2) {
    *error = kNteBadAlgId;
    return false;
  }
  std::string digest;
  if (!Md5(passPhrase, &digest)) {
    *error = kNteProviderDllFail;
    return false;
  }
  if (algorithm == kCipherTripleDes) {
    std::string expanded;
    if (!ExpandDigest(digest, &expanded)) {
      *error = kNteProviderDllFail;
      return false;
    }
    *key = expanded.substr(0, kTripleDesKeyLength);
    return true;
  }
  *key = digest.substr(0, kBaseKeyLength) + std::string(kBaseSaltLength, '\0');
  return true;
}

}  // namespace platform::openssl
