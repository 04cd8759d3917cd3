#pragma once
// Symmetric encryption under a key derived from a pass phrase, producing the
// same cipher texts as the Windows CryptoAPI providers the agent was first
// built on (the server decrypts reports that way). Each use constructs one
// object, calls Init, runs one operation and destroys it.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "crypto/crypto_codes.h"
#include "platform/cipher.h"

namespace platform {
class File;
}

class CEncryption {
 public:
  // Data pass through one buffer in chunks of this many bytes, rounded down
  // to whole cipher blocks.
  static constexpr size_t kChunkBase = 1000;

  CEncryption();
  virtual ~CEncryption();
  CEncryption(const CEncryption&) = delete;
  CEncryption& operator=(const CEncryption&) = delete;

  // Unknown identifiers select RC4.
  void SetAlgorithm(uint32_t algorithm);
  // Selects the algorithm, names the key container after the user and the
  // suffix, keeps the pass phrase and makes sure the container exists; false
  // (with the last error set) when the container or the algorithm cannot be
  // had.
  bool Init(const std::string& containerSuffix, const std::string& passPhrase,
            uint32_t algorithm);

  // The output is replaced by the result; after a failure it holds what was
  // produced before it.
  bool EncryptString(const std::string& plainText, std::string& cipherText);
  bool DecryptString(const std::string& cipherText, std::string& plainText);
  // An empty destination, or one that is the source file, encrypts the
  // source in place: through a temporary beside it that then replaces the
  // source in one atomic rename.
  bool EncryptFile(const std::string& sourcePath, const std::string& destinationPath);

  uint32_t GetLastCryptError() const { return lastError_; }
  uint32_t Algorithm() const { return algorithm_; }
  const std::string& ProviderName() const { return providerName_; }
  int BlockLength() const { return blockLength_; }

  // The temporary an in-place encryption writes: the path with its last
  // three characters replaced by "ecy".
  static std::string TemporaryPathFor(const std::string& path);

 private:
  enum class Direction { kEncrypt, kDecrypt };

  size_t ChunkLength() const;
  bool AllocateChunkBuffer(Direction direction);
  bool OpenKey();
  void CloseKey();
  bool Fail(uint32_t error);
  bool TransformString(Direction direction, const std::string& input, std::string& output);
  bool ProcessChunk(Direction direction, size_t dataLength, bool final, size_t* resultLength);
  bool EncryptToOtherFile(const std::string& sourcePath, const std::string& destinationPath);
  bool EncryptFileContent(platform::File& source, platform::File& destination, int64_t length);
  bool EncryptInPlace(const std::string& path);

  platform::DerivedKey derivedKey_;
  std::vector<unsigned char> chunkBuffer_;
  std::string containerName_;
  std::string passPhrase_;
  uint32_t lastError_ = 0;
  uint32_t algorithm_ = CALG_RC4;
  std::string providerName_;
  int blockLength_ = 1;
};
