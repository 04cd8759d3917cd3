// The cipher steps on CryptoAPI itself: machine key containers of the
// PROV_RSA_FULL providers, an MD5 hash of the pass phrase and CryptDeriveKey
// with flags 0, so the key length, mode, padding and initialisation vector
// are the provider's defaults that the server decrypts with.
#include <windows.h>
#include <wincrypt.h>

#include "platform/cipher.h"

namespace platform {
namespace {

// GetUserNameA's buffer; longer names are cut off to an empty name.
constexpr DWORD kUserNameBuffer = 100;

// Never returns 0: a failed call that left no error code still reports kNteFail, so callers that
// treat 0 as success see the failure.
uint32_t LastCryptError() {
  const DWORD error = GetLastError();
  return error != 0 ? static_cast<uint32_t>(error) : kNteFail;
}

// The container is opened when it exists and made when it does not.
bool AcquireProvider(const std::string& container, const std::string& provider,
                     HCRYPTPROV* handle) {
  if (CryptAcquireContextA(handle, container.c_str(), provider.c_str(), PROV_RSA_FULL,
                           CRYPT_MACHINE_KEYSET)) {
    return true;
  }
  // When the first open failed for some other reason, this create fails as well, and the error the
  // caller reads comes from this second call.
  return CryptAcquireContextA(handle, container.c_str(), provider.c_str(), PROV_RSA_FULL,
                              CRYPT_MACHINE_KEYSET | CRYPT_NEWKEYSET) != FALSE;
}

// CRYPT_DELETEKEYSET removes the container and its keys and leaves no usable handle, so nothing is
// released here and a failure is ignored.
void DeleteContainer(const std::string& container, const std::string& provider) {
  HCRYPTPROV unused = 0;
  CryptAcquireContextA(&unused, container.c_str(), provider.c_str(), PROV_RSA_FULL,
                       CRYPT_MACHINE_KEYSET | CRYPT_DELETEKEYSET);
}

// A container made with CRYPT_NEWKEYSET holds no key pairs yet.
uint32_t EnsureKeyPair(HCRYPTPROV provider, DWORD keySpec) {
  HCRYPTKEY key = 0;
  // An existing pair is only checked and its handle freed; only NTE_NO_KEY leads to generating
  // one, and any other error is returned as it is.
  if (CryptGetUserKey(provider, keySpec, &key)) {
    CryptDestroyKey(key);
    return 0;
  }
  const DWORD error = GetLastError();
  if (error != static_cast<DWORD>(NTE_NO_KEY)) return static_cast<uint32_t>(error);
  if (!CryptGenKey(provider, keySpec, 0, &key)) return LastCryptError();
  CryptDestroyKey(key);
  return 0;
}

}  // namespace

// Container names are per user: user "svc" with suffix "-k" gives "svc-k", and when GetUserNameA
// fails the name is the suffix alone.
std::string KeyContainerName(const std::string& suffix) {
  char name[kUserNameBuffer] = {};
  DWORD size = kUserNameBuffer;
  if (!GetUserNameA(name, &size)) name[0] = '\0';
  return std::string(name) + suffix;
}

// Stops at the first error, so the exchange pair is not made when the signature pair fails; the
// handle is released on every path once acquired.
uint32_t PrepareKeyContainer(const std::string& container, const std::string& provider,
                             uint32_t /*algorithm*/) {
  HCRYPTPROV handle = 0;
  if (!AcquireProvider(container, provider, &handle)) return LastCryptError();
  uint32_t error = EnsureKeyPair(handle, AT_SIGNATURE);
  if (error == 0) error = EnsureKeyPair(handle, AT_KEYEXCHANGE);
  CryptReleaseContext(handle, 0);
  return error;
}

// The names are kept so Close can delete the container after releasing the provider.
struct DerivedKey::State {
  std::string container;
  std::string providerName;
  HCRYPTPROV provider = 0;
  HCRYPTKEY key = 0;
};

DerivedKey::DerivedKey() = default;

DerivedKey::~DerivedKey() { Close(); }

uint32_t DerivedKey::Open(const std::string& container, const std::string& provider,
                          uint32_t algorithm, std::string_view passPhrase) {
  // Opening again first closes the previous key, which also deletes its container.
  Close();
  state_ = std::make_unique<State>();
  state_->container = container;
  state_->providerName = provider;
  if (!AcquireProvider(container, provider, &state_->provider)) {
    const uint32_t error = LastCryptError();
    Close();
    return error;
  }
  HCRYPTHASH hash = 0;
  // The pass phrase bytes are hashed as given, with no terminator, so one phrase and the same
  // provider defaults derive the same key. The first failing step skips the rest, which can leave
  // hash at 0.
  if (!CryptCreateHash(state_->provider, CALG_MD5, 0, 0, &hash) ||
      !CryptHashData(hash, reinterpret_cast<const BYTE*>(passPhrase.data()),
                     static_cast<DWORD>(passPhrase.size()), 0) ||
      !CryptDeriveKey(state_->provider, algorithm, hash, 0, &state_->key)) {
    const uint32_t error = LastCryptError();
    if (hash) CryptDestroyHash(hash);
    Close();
    return error;
  }
  CryptDestroyHash(hash);
  return 0;
}

uint32_t DerivedKey::Encrypt(unsigned char* buffer, size_t* length, size_t bufferSize,
                             bool final) {
  // On entry *length is the data in buffer and bufferSize the room available, which the final
  // block may need for padding; *length changes only on success.
  if (!state_ || !state_->key) return kNteBadKey;
  DWORD dataLength = static_cast<DWORD>(*length);
  if (!CryptEncrypt(state_->key, 0, final ? TRUE : FALSE, 0, buffer, &dataLength,
                    static_cast<DWORD>(bufferSize))) {
    return LastCryptError();
  }
  *length = dataLength;
  return 0;
}

uint32_t DerivedKey::Decrypt(unsigned char* buffer, size_t* length, bool final) {
  if (!state_ || !state_->key) return kNteBadKey;
  DWORD dataLength = static_cast<DWORD>(*length);
  // Decrypts in place; with final set the padding is removed, so *length can shrink.
  if (!CryptDecrypt(state_->key, 0, final ? TRUE : FALSE, 0, buffer, &dataLength)) {
    return LastCryptError();
  }
  *length = dataLength;
  return 0;
}

// Order matters: key, then provider, then the container is deleted, so the container made for a
// key lasts only until Close or the destructor.
void DerivedKey::Close() {
  if (!state_) return;
  if (state_->key) CryptDestroyKey(state_->key);
  if (state_->provider) {
    CryptReleaseContext(state_->provider, 0);
    DeleteContainer(state_->container, state_->providerName);
  }
  state_.reset();
}

}  // namespace platform
