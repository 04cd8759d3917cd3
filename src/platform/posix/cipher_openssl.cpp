// CryptoAPI's cipher steps made with OpenSSL. There are no key containers
// here: a container name is accepted and nothing is stored under it.
#include <pwd.h>
#include <unistd.h>

#include <vector>

#include "platform/cipher.h"
#include "platform/posix/cipher_openssl_chunk.h"
#include "platform/posix/cipher_openssl_key.h"
#include "platform/posix/cipher_openssl_library.h"

namespace platform {

std::string KeyContainerName(const std::string& suffix) {
  std::vector<char> buffer(4096);
  passwd entry {};
  passwd* found = nullptr;
  std::string user;
  if (getpwuid_r(geteuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found) {
    user = found->pw_name;
  }
  return user + suffix;
}

uint32_t PrepareKeyContainer(const std::string& /*container*/, const std::string& /*provider*/,
                             uint32_t algorithm) {
  if (!openssl::CipherFor(algorithm) || !openssl::Md5Digest()) return kNteProviderDllFail;
  return 0;
}

// The key bytes stay until a direction is chosen: an OpenSSL context is set
// up for either encryption or decryption, a CryptoAPI key does both.
struct DerivedKey::State {
  uint32_t algorithm = 0;
  std::string key;
  openssl::ChunkCipher cipher;
  bool started = false;
  openssl::ChunkCipher::Direction direction = openssl::ChunkCipher::Direction::kEncrypt;

  uint32_t StartFor(openssl::ChunkCipher::Direction wanted) {
    if (started && direction == wanted) return 0;
    const uint32_t error = cipher.Start(algorithm, key, wanted);
    if (error != 0) return error;
    started = true;
    direction = wanted;
    return 0;
  }

  uint32_t Process(openssl::ChunkCipher::Direction wanted, unsigned char* buffer, size_t* length,
                   size_t bufferSize, bool final) {
    uint32_t error = StartFor(wanted);
    if (error != 0) return error;
    size_t result = 0;
    error = cipher.Process(buffer, *length, bufferSize, final, &result);
    // After the final chunk the next call begins a new message.
    if (final) started = false;
    if (error != 0) return error;
    *length = result;
    return 0;
  }
};

DerivedKey::DerivedKey() = default;

DerivedKey::~DerivedKey() = default;

uint32_t DerivedKey::Open(const std::string& /*container*/, const std::string& /*provider*/,
                          uint32_t algorithm, std::string_view passPhrase) {
  Close();
  auto state = std::make_unique<State>();
  state->algorithm = algorithm;
  uint32_t error = 0;
  if (!openssl::DeriveKey(algorithm, passPhrase, &state->key, &error)) return error;
  state_ = std::move(state);
  return 0;
}

uint32_t DerivedKey::Encrypt(unsigned char* buffer, size_t* length, size_t bufferSize,
                             bool final) {
  if (!state_) return kNteBadKey;
  return state_->Process(openssl::ChunkCipher::Direction::kEncrypt, buffer, length, bufferSize,
                         final);
}

uint32_t DerivedKey::Decrypt(unsigned char* buffer, size_t* length, bool final) {
  if (!state_) return kNteBadKey;
  return state_->Process(openssl::ChunkCipher::Direction::kDecrypt, buffer, length, *length,
                         final);
}

void DerivedKey::Close() { state_.reset(); }

}  // namespace platform
