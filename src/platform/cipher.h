#pragma once
// The cipher primitives the encryption service is built on, in the shape
// CryptoAPI gives them: a provider working in a key container named after the
// user and the use, a key derived from an MD5 hash of a pass phrase with flags
// 0 (so the provider's default key length, mode, padding and initialisation
// vector), and chunks encrypted in place one call at a time. Windows runs
// CryptoAPI itself; elsewhere the same cipher texts are made with OpenSSL,
// because the server decrypts every report as CryptoAPI encrypted it.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace platform {

// Algorithm identifiers with CryptoAPI's values.
constexpr uint32_t kCipherRc2 = 0x6602;
constexpr uint32_t kCipherTripleDes = 0x6603;
constexpr uint32_t kCipherRc4 = 0x6801;
constexpr uint32_t kHashMd5 = 0x8003;

// CryptoAPI's own error codes, for failures that are not system errors.
constexpr uint32_t kNteBadKey = 0x80090003;
constexpr uint32_t kNteBadLen = 0x80090004;
constexpr uint32_t kNteBadData = 0x80090005;
constexpr uint32_t kNteBadAlgId = 0x80090008;
constexpr uint32_t kNteProviderDllFail = 0x8009001D;
constexpr uint32_t kNteFail = 0x80090020;

// The providers: RC4 and RC2 come from the Base one, Triple DES from the
// Enhanced one, and each derives its keys its own way.
constexpr char kBaseProvider[] = "Microsoft Base Cryptographic Provider v1.0";
constexpr char kEnhancedProvider[] = "Microsoft Enhanced Cryptographic Provider v1.0";

// The name of the user who runs the process followed by the use's suffix.
std::string KeyContainerName(const std::string& suffix);

// Makes sure the machine key container exists (with its signature and
// key-exchange pairs where containers exist) and that the provider offers
// the algorithm. 0, or the error code of the step that failed.
uint32_t PrepareKeyContainer(const std::string& container, const std::string& provider,
                             uint32_t algorithm);

// One derived key, held from Open to Close. The cipher state (the CBC chain,
// the RC4 stream) runs on from one chunk to the next; a call with the final
// flag adds (encryption) or checks and removes (decryption) the padding of a
// block cipher, and the next call starts afresh.
class DerivedKey {
 public:
  DerivedKey();
  ~DerivedKey();
  DerivedKey(const DerivedKey&) = delete;
  DerivedKey& operator=(const DerivedKey&) = delete;

  // Acquires the provider in the container (creating the container when it
  // is missing), hashes the pass phrase's bytes with MD5 and derives the
  // algorithm's key from the hash. A key already open is closed first.
  // 0, or the error code of the step that failed.
  uint32_t Open(const std::string& container, const std::string& provider, uint32_t algorithm,
                std::string_view passPhrase);

  // *length bytes of buffer are transformed in place and *length becomes the
  // count of result bytes. A non-final chunk of a block cipher must be whole
  // blocks; the final chunk's padding must fit within bufferSize.
  // 0, or an error code.
  uint32_t Encrypt(unsigned char* buffer, size_t* length, size_t bufferSize, bool final);
  uint32_t Decrypt(unsigned char* buffer, size_t* length, bool final);

  // Destroys the key, releases the provider and deletes the key container,
  // so a container lives only as long as the one operation that used it.
  void Close();

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace platform
