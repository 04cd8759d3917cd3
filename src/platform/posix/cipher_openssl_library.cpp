/*
 * Loads OpenSSL's legacy and default providers into a private library context once and fetches MD5
 * and the three ciphers from it. CipherFor and Md5Digest hand out these shared objects and return
 * null for any that could not be fetched.
 */
#include "platform/posix/cipher_openssl_library.h"

#include <openssl/provider.h>

#include "platform/cipher.h"

namespace platform::openssl {
namespace {

class CipherLibrary {
 public:
  CipherLibrary() {
    context_ = OSSL_LIB_CTX_new();
    // Without a context, every pointer stays null, so each lookup then reports its algorithm as
    // unavailable.
    if (!context_) return;
    // RC2 and RC4 are offered only by the legacy provider; loading it into a private context
    // leaves the process's default context as it was.
    legacy_ = OSSL_PROVIDER_load(context_, "legacy");
    default_ = OSSL_PROVIDER_load(context_, "default");
    md5_ = EVP_MD_fetch(context_, "MD5", nullptr);
    rc2_ = EVP_CIPHER_fetch(context_, "RC2-CBC", nullptr);
    tripleDes_ = EVP_CIPHER_fetch(context_, "DES-EDE3-CBC", nullptr);
    rc4_ = EVP_CIPHER_fetch(context_, "RC4", nullptr);
  }

  ~CipherLibrary() {
    EVP_CIPHER_free(rc4_);
    EVP_CIPHER_free(tripleDes_);
    EVP_CIPHER_free(rc2_);
    EVP_MD_free(md5_);
    if (default_) OSSL_PROVIDER_unload(default_);
    if (legacy_) OSSL_PROVIDER_unload(legacy_);
    OSSL_LIB_CTX_free(context_);
  }

  CipherLibrary(const CipherLibrary&) = delete;
  CipherLibrary& operator=(const CipherLibrary&) = delete;

  const EVP_CIPHER* Cipher(uint32_t algorithm) const {
    switch (algorithm) {
      case kCipherRc2: return rc2_;
      case kCipherTripleDes: return tripleDes_;
      case kCipherRc4: return rc4_;
      default: return nullptr;
    }
  }
  const EVP_MD* Md5() const { return md5_; }

 private:
  OSSL_LIB_CTX* context_ = nullptr;
  OSSL_PROVIDER* legacy_ = nullptr;
  OSSL_PROVIDER* default_ = nullptr;
  EVP_MD* md5_ = nullptr;
  EVP_CIPHER* rc2_ = nullptr;
  EVP_CIPHER* tripleDes_ = nullptr;
  EVP_CIPHER* rc4_ = nullptr;
};

// Fetched objects are immutable and may be used from any thread.
const CipherLibrary& Library() {
  // A function-local static is built once on first use, even with concurrent callers, and
  // destroyed at program exit.
  static const CipherLibrary library;
  return library;
}

}  // namespace

const EVP_CIPHER* CipherFor(uint32_t algorithm) { return Library().Cipher(algorithm); }

const EVP_MD* Md5Digest() { return Library().Md5(); }

}  // namespace platform::openssl
