/*
 * Encrypts and decrypts strings and files with a key derived from a pass phrase in a named key
 * container, passing the data through in chunks of whole cipher blocks. Init chooses the algorithm
 * and its provider and prepares the container; each transform then allocates the chunk buffer,
 * opens the derived key, runs the chunks through ProcessChunk and closes the key again. Every
 * failure goes through Fail, which records lastError_ and releases the key and the buffer, so the
 * object is ready for its next call. A file is either encrypted into another file or, when both
 * names denote one file, into a temporary that is then renamed over the source.
 */
#include "crypto/encryption.h"

#include <filesystem>
#include <new>

#include "platform/errors.h"
#include "platform/file.h"

namespace {

// The suffix replaces the path's last three characters, so "report.txt" gets the temporary
// "report.ecy"; the length constant must match the text.
constexpr char kTemporarySuffix[] = "ecy";
constexpr size_t kTemporarySuffixLength = 3;

uint32_t LastSystemError(uint32_t fallback) {
  const long code = platform::LastErrorCode();
  // The operating system's code is preferred; the caller's fallback is used only when the system
  // reports none (0).
  return code != 0 ? static_cast<uint32_t>(code) : fallback;
}

// Also true for two spellings of one file (letter case on a case-insensitive
// file system, links, "./"), so such a call never truncates its own source.
bool NameSameFile(const std::string& a, const std::string& b) {
  if (a == b) return true;
  std::error_code error;
  // When either file does not exist, equivalent reports an error, so a destination that does not
  // exist yet counts as a different file.
  return std::filesystem::equivalent(a, b, error) && !error;
}

// File::Read may return less than asked; a report file must deliver all of it.
bool ReadExactly(platform::File& file, unsigned char* data, size_t size, uint32_t* error) {
  size_t done = 0;
  while (done < size) {
    size_t got = 0;
    if (!file.Read(data + done, size - done, &got)) {
      *error = LastSystemError(static_cast<uint32_t>(platform::kErrHandleEof));
      return false;
    }
    // Zero bytes before the requested size means the file ended early, for example because it
    // shrank after its size was taken.
    if (got == 0) {
      *error = static_cast<uint32_t>(platform::kErrHandleEof);
      return false;
    }
    done += got;
  }
  return true;
}

}  // namespace

CEncryption::CEncryption() : providerName_(platform::kBaseProvider) {}

CEncryption::~CEncryption() { CloseKey(); }

void CEncryption::SetAlgorithm(uint32_t algorithm) {
  // RC2 and 3DES use 8-byte blocks; any other id, unknown ones included, falls back to RC4 with a
  // block length of 1, which needs no padding.
  switch (algorithm) {
    case CALG_RC2:
      algorithm_ = CALG_RC2;
      providerName_ = platform::kBaseProvider;
      blockLength_ = 8;
      break;
    case CALG_3DES:
      algorithm_ = CALG_3DES;
      // 3DES is only available from the enhanced provider.
      providerName_ = platform::kEnhancedProvider;
      blockLength_ = 8;
      break;
    default:
      algorithm_ = CALG_RC4;
      providerName_ = platform::kBaseProvider;
      blockLength_ = 1;
      break;
  }
}

bool CEncryption::Init(const std::string& containerSuffix, const std::string& passPhrase,
                       uint32_t algorithm) {
  SetAlgorithm(algorithm);
  // Only the container is prepared here; the pass phrase is kept so that each later transform can
  // derive its key from it in OpenKey.
  containerName_ = platform::KeyContainerName(containerSuffix);
  passPhrase_ = passPhrase;
  const uint32_t error = platform::PrepareKeyContainer(containerName_, providerName_, algorithm_);
  if (error != 0) {
    lastError_ = error;
    return false;
  }
  return true;
}

std::string CEncryption::TemporaryPathFor(const std::string& path) {
  // Paths shorter than the suffix give an empty result, which EncryptInPlace rejects.
  if (path.size() < kTemporarySuffixLength) return std::string();
  return path.substr(0, path.size() - kTemporarySuffixLength) + kTemporarySuffix;
}

size_t CEncryption::ChunkLength() const {
  // The chunk is rounded down to whole blocks: a base of 4100 with 8-byte blocks gives 4096, while
  // RC4 uses kChunkBase as it is.
  return kChunkBase - kChunkBase % static_cast<size_t>(blockLength_);
}

// Encryption needs room for the padding block the final chunk may get.
bool CEncryption::AllocateChunkBuffer(Direction direction) {
  // Decryption and RC4 produce no more bytes than they take in, so they need no extra room.
  const size_t size = direction == Direction::kEncrypt && blockLength_ > 1
                          ? ChunkLength() + static_cast<size_t>(blockLength_)
                          : ChunkLength();
  try {
    // Swapping with an empty vector frees the old capacity before the resize, so a failed
    // allocation leaves no buffer behind.
    std::vector<unsigned char>().swap(chunkBuffer_);
    chunkBuffer_.resize(size);
  } catch (const std::bad_alloc&) {
    return Fail(platform::kErrNotEnoughMemory);
  }
  return true;
}

bool CEncryption::OpenKey() {
  // The key is derived anew for every transform, so no cipher state carries from one call into the
  // next.
  const uint32_t error = derivedKey_.Open(containerName_, providerName_, algorithm_, passPhrase_);
  if (error != 0) return Fail(error);
  return true;
}

void CEncryption::CloseKey() {
  // CloseKey also frees the buffer; it runs at the end of each transform, on every failure and in
  // the destructor.
  std::vector<unsigned char>().swap(chunkBuffer_);
  derivedKey_.Close();
}

bool CEncryption::Fail(uint32_t error) {
  lastError_ = error;
  CloseKey();
  return false;
}

bool CEncryption::ProcessChunk(Direction direction, size_t dataLength, bool final,
                               size_t* resultLength) {
  *resultLength = dataLength;
  const uint32_t error =
      direction == Direction::kEncrypt
          ? derivedKey_.Encrypt(chunkBuffer_.data(), resultLength, chunkBuffer_.size(), final)
          : derivedKey_.Decrypt(chunkBuffer_.data(), resultLength, final);
  if (error != 0) return Fail(error);
  return true;
}

// The final flag goes only with a non-empty rest: input of whole chunks
// (empty input included) gets no padding, which is what the server expects.
bool CEncryption::TransformString(Direction direction, const std::string& input,
                                  std::string& output) {
  if (!AllocateChunkBuffer(direction)) return false;
  const size_t chunk = ChunkLength();
  // With a chunk of 4096, an input of 10000 bytes gives two full chunks and a rest of 1808 bytes,
  // and only that rest is sent as final.
  const size_t full = input.size() / chunk;
  const size_t rest = input.size() % chunk;
  if (!OpenKey()) return false;
  // The output is cleared only once the buffer and key are ready, so those failures leave it
  // untouched, while a failing chunk leaves only partial output.
  output.clear();
  size_t produced = 0;
  for (size_t i = 0; i < full; ++i) {
    input.copy(reinterpret_cast<char*>(chunkBuffer_.data()), chunk, i * chunk);
    if (!ProcessChunk(direction, chunk, false, &produced)) return false;
    output.append(reinterpret_cast<const char*>(chunkBuffer_.data()), produced);
  }
  if (rest > 0) {
    input.copy(reinterpret_cast<char*>(chunkBuffer_.data()), rest, full * chunk);
    if (!ProcessChunk(direction, rest, true, &produced)) return false;
    output.append(reinterpret_cast<const char*>(chunkBuffer_.data()), produced);
  }
  CloseKey();
  return true;
}

bool CEncryption::EncryptString(const std::string& plainText, std::string& cipherText) {
  return TransformString(Direction::kEncrypt, plainText, cipherText);
}

bool CEncryption::DecryptString(const std::string& cipherText, std::string& plainText) {
  return TransformString(Direction::kDecrypt, cipherText, plainText);
}

bool CEncryption::EncryptFile(const std::string& sourcePath, const std::string& destinationPath) {
  // An empty destination means the source is encrypted in place.
  const std::string& destination = destinationPath.empty() ? sourcePath : destinationPath;
  if (NameSameFile(sourcePath, destination)) return EncryptInPlace(sourcePath);
  return EncryptToOtherFile(sourcePath, destination);
}

bool CEncryption::EncryptToOtherFile(const std::string& sourcePath,
                                     const std::string& destinationPath) {
  platform::File source;
  if (!source.Open(sourcePath, platform::File::Access::kRead,
                   platform::File::Disposition::kOpenExisting, platform::File::Share::kShared)) {
    // The source is opened shared, so other readers may keep it open.
    return Fail(LastSystemError(platform::kErrFileNotFound));
  }
  const int64_t length = source.Size();
  // A negative size means the size could not be read.
  if (length < 0) return Fail(LastSystemError(platform::kErrInvalidHandle));
  platform::File destination;
  // kCreateAlways truncates an existing destination, which is why the same file must never reach
  // this path as both source and destination.
  if (!destination.Open(destinationPath, platform::File::Access::kWrite,
                        platform::File::Disposition::kCreateAlways)) {
    return Fail(LastSystemError(platform::kErrAccessDenied));
  }
  if (!EncryptFileContent(source, destination, length)) return false;
  // On disk before an in-place rename makes it the only copy.
  if (!destination.Flush()) return Fail(LastSystemError(platform::kErrDiskFull));
  return true;
}

bool CEncryption::EncryptFileContent(platform::File& source, platform::File& destination,
                                     int64_t length) {
  if (!AllocateChunkBuffer(Direction::kEncrypt)) return false;
  const size_t chunk = ChunkLength();
  const auto total = static_cast<uint64_t>(length);
  const uint64_t full = total / chunk;
  const size_t rest = static_cast<size_t>(total % chunk);
  if (!OpenKey()) return false;
  uint32_t error = 0;
  size_t produced = 0;
  // The loop runs full + 1 times, with the last pass taking the rest. When the rest is 0 the break
  // skips that pass, so a length that is an exact multiple of the chunk, or 0, gets no final call,
  // and an empty source gives an empty destination.
  for (uint64_t i = 0; i <= full; ++i) {
    const bool final = i == full;
    const size_t size = final ? rest : chunk;
    if (size == 0) break;
    // ReadExactly supplies the error code that Fail records.
    if (!ReadExactly(source, chunkBuffer_.data(), size, &error)) return Fail(error);
    if (!ProcessChunk(Direction::kEncrypt, size, final, &produced)) return false;
    if (!destination.Write(chunkBuffer_.data(), produced)) {
      return Fail(LastSystemError(platform::kErrDiskFull));
    }
  }
  CloseKey();
  return true;
}

// The source stays whole until the encrypted temporary is complete, and one
// atomic rename then replaces it, so a crash leaves either the plain report
// or the encrypted one, never neither.
bool CEncryption::EncryptInPlace(const std::string& path) {
  const std::string temporary = TemporaryPathFor(path);
  // The temporary equals the path when the path already ends in "ecy", as in "data.ecy"; this is
  // rejected because opening the temporary would truncate the source.
  if (temporary.empty() || temporary == path) return Fail(platform::kErrInvalidParameter);
  if (!EncryptToOtherFile(path, temporary)) {
    // The encryption error is kept as what the caller sees, while the partial temporary is
    // removed.
    const uint32_t error = lastError_;
    platform::DeleteFile(temporary);
    lastError_ = error;
    return false;
  }
  // If the rename fails the source is still the plain report, and only the temporary is deleted.
  if (!platform::ReplaceFile(temporary, path)) {
    lastError_ = LastSystemError(platform::kErrAccessDenied);
    platform::DeleteFile(temporary);
    return false;
  }
  return true;
}
