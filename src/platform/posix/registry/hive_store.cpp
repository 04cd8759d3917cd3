/*
 * Keeps each hive as a REGEDIT4 text file under the registry root, one file per hive named after
 * it with a .reg suffix. ReadHive reads the whole file and hands out a shared, read-only parsed
 * Data, reusing the process-wide cache entry only when the text is byte for byte the text it was
 * parsed from. ModifyHive takes an exclusive flock on a companion .lock file, reads through
 * ReadHive, lets the caller change a private copy, and rewrites the whole hive only when the
 * caller reports a change. Failure texts go to a per-thread string that LastRegistryError returns.
 */
#include "platform/posix/registry/hive_store.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <map>
#include <mutex>

#include "common/thread_annotations.h"
#include "platform/errors.h"
#include "platform/file.h"
#include "platform/posix/errno_code.h"

namespace platform {

namespace {
// Per-thread, so one thread's failure text never overwrites another's; nothing here clears it on
// success, so it holds the last failure set on this thread.
thread_local std::string lastRegistryError;
}  // namespace

std::string LastRegistryError() { return lastRegistryError; }

namespace hive {

void SetRegistryError(const std::string& text) { lastRegistryError = text; }

std::string HiveFilePath(const std::string& root, Hive hive) {
  // The .reg suffix is also what the notifier's directory watch matches file names against.
  return root + "/" + HiveName(hive) + ".reg";
}

namespace {

// Parsing is what costs; reading a hive file is cheap. So the cache keeps the
// text it parsed and reuses the parse only for exactly the same text, which
// no timestamp granularity or reused inode can fool.
struct CacheEntry {
  std::string text;
  std::shared_ptr<const Data> data;
};

Mutex cacheLock;
std::map<std::string, CacheEntry> cache GUARDED_BY(cacheLock);

// A hive file lists only its own keys, so a [-KEY] deletion or a section of another root means the
// file is not one FormatRegText wrote, and it is refused as corrupt.
long ParseHiveText(const std::string& path, const std::string& text, Hive hive, Data* data) {
  std::vector<Section> sections;
  std::string error;
  if (!ParseRegText(text, path, &sections, &error)) {
    SetRegistryError(error);
    return kErrRegistryCorrupt;
  }
  for (const Section& section : sections) {
    if (section.hive != hive || section.deleteKey) {
      SetRegistryError(path + ": holds a key of another root or a key deletion");
      return kErrRegistryCorrupt;
    }
  }
  ApplySections(sections, hive, data);
  return kErrSuccess;
}

// Holds the hive's lock file for the life of the object; it serialises
// writers across threads and processes alike.
class HiveLock {
 public:
  explicit HiveLock(const std::string& hivePath) {
    // The lock is a separate file because the hive itself is replaced by rename, and a lock on the
    // replaced inode would no longer exclude anyone.
    fd_ = ::open((hivePath + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    // LOCK_EX blocks until every other holder in any process has closed its descriptor; the
    // destructor's close is what releases it.
    if (fd_ >= 0 && flock(fd_, LOCK_EX) != 0) {
      ::close(fd_);
      fd_ = -1;
    }
  }
  ~HiveLock() {
    if (fd_ >= 0) ::close(fd_);
  }
  bool held() const { return fd_ >= 0; }

 private:
  int fd_ = -1;
};

}  // namespace

long ReadHive(const std::string& root, Hive hive, std::shared_ptr<const Data>* data) {
  std::string path = HiveFilePath(root, hive);
  std::string text;
  if (!ReadWholeFile(path, &text)) {
    // An absent file reads as an empty hive; the FileExists test also covers a failed read whose
    // code is not kErrFileNotFound while the file is absent.
    if (LastErrorCode() == kErrFileNotFound || !FileExists(path)) {
      *data = std::make_shared<const Data>();
      return kErrSuccess;
    }
    SetRegistryError(path + ": cannot be read: " + ErrorMessage(LastErrorCode()));
    return kErrRegistryIoFailed;
  }
  {
    MutexLock guard(cacheLock);
    auto found = cache.find(path);
    // The cache lock is dropped before parsing so other readers are not held up; two threads may
    // then parse the same text, and the later store just replaces the earlier.
    if (found != cache.end() && found->second.text == text) {
      *data = found->second.data;
      return kErrSuccess;
    }
  }
  auto parsed = std::make_shared<Data>();
  long result = ParseHiveText(path, text, hive, parsed.get());
  if (result != kErrSuccess) return result;
  MutexLock guard(cacheLock);
  // Only a successful parse is cached, so a damaged file is parsed and reported again on every
  // read.
  cache[path] = CacheEntry{std::move(text), parsed};
  *data = parsed;
  return kErrSuccess;
}

long ModifyHive(const std::string& root, Hive hive, const std::function<long(Data&, bool*)>& change,
                Durability durability) {
  if (!CreateDirectories(root)) {
    SetRegistryError(root + ": the registry directory cannot be created: " + ErrorMessage(LastErrorCode()));
    return kErrAccessDenied;
  }
  std::string path = HiveFilePath(root, hive);
  // Held until return, across the read, the change and the write, so a concurrent writer cannot
  // read the old text and then overwrite this change.
  HiveLock lock(path);
  if (!lock.held()) {
    SetRegistryError(path + ": cannot be locked: " + ErrorMessage(CodeFromErrno(errno)));
    return kErrAccessDenied;
  }
  std::shared_ptr<const Data> current;
  long result = ReadHive(root, hive, &current);
  if (result != kErrSuccess) return result;
  // The cached Data is shared and const, so the change works on a copy; on an error or no change
  // nothing is written and the cache is left as it was.
  Data updated = *current;
  bool changed = false;
  result = change(updated, &changed);
  if (result != kErrSuccess || !changed) return result;
  // The whole hive is rewritten from its root; the next ReadHive sees different text from the
  // cached one and parses it afresh.
  if (!WriteFileAtomically(path, FormatRegText(updated, hive, ""), durability)) {
    SetRegistryError(path + ": cannot be written: " + ErrorMessage(LastErrorCode()));
    return kErrRegistryIoFailed;
  }
  return kErrSuccess;
}

}  // namespace hive
}  // namespace platform
