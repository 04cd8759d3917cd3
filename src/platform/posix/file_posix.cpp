/*
 * Maps the platform's file handle onto a POSIX descriptor and adds free file and directory
 * helpers. Open turns access and disposition into open flags, takes a non-blocking flock to stand
 * for the sharing mode, and truncates only once that lock is held. Each failure records an agent
 * error code; calls that answer with a size return -1 instead of false. WriteFileAtomically writes
 * a uniquely named temporary beside the target, syncs it as far as the durability asks, and
 * renames it over the target.
 */
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

#include "platform/errors.h"
#include "platform/file.h"
#include "platform/paths.h"
#include "platform/posix/errno_code.h"

namespace platform {

namespace {

int OpenFlags(File::Access access, File::Disposition disposition) {
  int flags = O_CLOEXEC;
  switch (access) {
    case File::Access::kRead: flags |= O_RDONLY; break;
    case File::Access::kWrite: flags |= O_WRONLY; break;
    case File::Access::kReadWrite: flags |= O_RDWR; break;
    case File::Access::kAppend: flags |= O_WRONLY | O_APPEND; break;
  }
  // Both creating dispositions only add O_CREAT, and kCreateAlways truncates later in Open.
  // kOpenExisting on a missing file fails with ENOENT, which is reported as file not found.
  switch (disposition) {
    case File::Disposition::kOpenExisting: break;
    case File::Disposition::kCreateAlways: flags |= O_CREAT; break;
    case File::Disposition::kOpenAlways: flags |= O_CREAT; break;
  }
  return flags;
}

bool Fail(long code) {
  SetLastErrorCode(code);
  return false;
}

bool FailWithErrno() { return Fail(CodeFromErrno(errno)); }

// The failed result of the calls that answer with a size.
int64_t SizeFailure(long code) {
  SetLastErrorCode(code);
  return -1;
}

}  // namespace

File::~File() { Close(); }

// The moved-from file keeps no descriptor, so its destructor closes nothing.
File::File(File&& other) noexcept : handle_(other.handle_), path_(std::move(other.path_)) {
  other.handle_ = -1;
}

File& File::operator=(File&& other) noexcept {
  if (this != &other) {
    Close();
    handle_ = other.handle_;
    path_ = std::move(other.path_);
    other.handle_ = -1;
  }
  return *this;
}

bool File::Open(const std::string& path, Access access, Disposition disposition, Share share) {
  Close();
  int fd = ::open(path.c_str(), OpenFlags(access, disposition), 0644);
  if (fd < 0) return FailWithErrno();
  // The lock stands for "no sharing": it excludes other exclusive opens of
  // the same file by any thread or process until this handle is closed.
  int lockMode = share == Share::kExclusive ? LOCK_EX : LOCK_SH;
  // Append opens take no lock. Shared locks coexist with each other, while an exclusive one
  // excludes any other lock. LOCK_NB turns a refusal into an immediate sharing violation instead
  // of a wait.
  if (access != Access::kAppend && flock(fd, lockMode | LOCK_NB) != 0) {
    ::close(fd);
    return Fail(kErrSharingViolation);
  }
  // Truncate only once the file is ours, so a refused open changes nothing.
  if (disposition == Disposition::kCreateAlways && ftruncate(fd, 0) != 0) {
    long error = CodeFromErrno(errno);
    ::close(fd);
    return Fail(error);
  }
  handle_ = fd;
  path_ = path;
  SetLastErrorCode(0);
  return true;
}

void File::Close() {
  if (handle_ >= 0) {
    ::close(handle_);
    handle_ = -1;
  }
}

bool File::Write(const void* data, size_t size) {
  if (handle_ < 0) return Fail(kErrInvalidHandle);
  const char* bytes = static_cast<const char*>(data);
  // A write may take fewer bytes than asked, so the loop continues from where it stopped and
  // retries after an interrupting signal.
  while (size > 0) {
    ssize_t written = ::write(handle_, bytes, size);
    if (written < 0) {
      if (errno == EINTR) continue;
      return FailWithErrno();
    }
    bytes += written;
    size -= static_cast<size_t>(written);
  }
  return true;
}

bool File::Read(void* data, size_t size, size_t* read) {
  *read = 0;
  if (handle_ < 0) return Fail(kErrInvalidHandle);
  char* bytes = static_cast<char*>(data);
  while (*read < size) {
    ssize_t got = ::read(handle_, bytes + *read, size - *read);
    if (got < 0) {
      if (errno == EINTR) continue;
      return FailWithErrno();
    }
    // End of file ends the loop with success, so a *read below size is how a caller sees a short
    // file.
    if (got == 0) break;
    *read += static_cast<size_t>(got);
  }
  return true;
}

int64_t File::SeekToEnd() {
  if (handle_ < 0) return SizeFailure(kErrInvalidHandle);
  off_t end = lseek(handle_, 0, SEEK_END);
  return end >= 0 ? end : SizeFailure(CodeFromErrno(errno));
}

bool File::SeekTo(int64_t offset) {
  if (handle_ < 0) return Fail(kErrInvalidHandle);
  // A negative offset is the caller's mistake, not the system's.
  if (offset < 0) return Fail(kErrInvalidParameter);
  return lseek(handle_, offset, SEEK_SET) >= 0 || FailWithErrno();
}

int64_t File::Size() const {
  struct stat info {};
  if (handle_ < 0) return SizeFailure(kErrInvalidHandle);
  if (fstat(handle_, &info) != 0) return SizeFailure(CodeFromErrno(errno));
  return info.st_size;
}

bool File::Truncate(int64_t length) {
  if (handle_ < 0) return Fail(kErrInvalidHandle);
  return ftruncate(handle_, length) == 0 || FailWithErrno();
}

bool File::Flush() {
  if (handle_ < 0) return Fail(kErrInvalidHandle);
  // fdatasync writes the data and the metadata needed to read it back, but not timestamps.
  return fdatasync(handle_) == 0 || FailWithErrno();
}

bool File::WriteOut() {
  if (handle_ < 0) return Fail(kErrInvalidHandle);
#ifdef SYNC_FILE_RANGE_WRITE
  // Waiting before as well as after covers pages already being written.
  constexpr unsigned kWriteAndWait =
      SYNC_FILE_RANGE_WAIT_BEFORE | SYNC_FILE_RANGE_WRITE | SYNC_FILE_RANGE_WAIT_AFTER;
  // Offset 0 with length 0 covers the whole file. This writes the pages out without the metadata
  // flush that fdatasync does.
  if (sync_file_range(handle_, 0, 0, kWriteAndWait) == 0) return true;
  // Where this descriptor or system does not support the call, the full Flush stands in.
  if (errno != EINVAL && errno != ENOSYS && errno != ESPIPE) return FailWithErrno();
#endif
  return Flush();
}

bool FileExists(const std::string& path) {
  struct stat info {};
  return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

bool DirectoryExists(const std::string& path) {
  struct stat info {};
  return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool CreateDirectory(const std::string& path) {
  if (mkdir(path.c_str(), 0755) == 0) return true;
  // An existing directory counts as success, but an existing file of that name fails as already
  // exists.
  if (errno == EEXIST && DirectoryExists(path)) return true;
  return FailWithErrno();
}

bool CreateDirectories(const std::string& path) {
  if (path.empty() || DirectoryExists(path)) return true;
  std::string parent = DirectoryOf(path);
  // Parents are made first, recursively. The recursion stops at an empty parent or at one equal to
  // the path itself, as at a root.
  if (!parent.empty() && parent != path && !CreateDirectories(parent)) return false;
  return CreateDirectory(path);
}

bool DeleteFile(const std::string& path) { return unlink(path.c_str()) == 0 || FailWithErrno(); }

bool ReplaceFile(const std::string& from, const std::string& to) {
  return rename(from.c_str(), to.c_str()) == 0 || FailWithErrno();
}

// No hidden attribute exists here, so the call only reports whether the path is an existing
// regular file.
bool SetHiddenAttribute(const std::string& path) { return FileExists(path); }

bool WriteFileAtomically(const std::string& path, const std::string& content, Durability durability) {
  static std::atomic<unsigned> sequence{0};
  // The process id keeps processes apart and the counter keeps threads apart, giving for example
  // state.tmp4211-0 and then state.tmp4211-1. Sitting beside the target keeps the rename on one
  // file system.
  std::string temporary =
      path + ".tmp" + std::to_string(getpid()) + "-" + std::to_string(sequence.fetch_add(1));
  {
    File file;
    if (!file.Open(temporary, File::Access::kWrite, File::Disposition::kCreateAlways)) return false;
    bool written = file.Write(content);
    if (written && durability == Durability::kDurable) written = file.Flush();
    if (written && durability == Durability::kContentFirst) written = file.WriteOut();
    if (!written) {
      // The error is read before Close and unlink run, because their system calls could change
      // what LastErrorCode falls back to.
      long error = LastErrorCode();
      file.Close();
      unlink(temporary.c_str());
      return Fail(error);
    }
  }
  // The file was closed at the end of the scope above. rename then replaces the target in one
  // step, so a reader sees either the old content or the new.
  if (!ReplaceFile(temporary, path)) {
    long error = LastErrorCode();
    unlink(temporary.c_str());
    return Fail(error);
  }
  if (durability != Durability::kDurable) return true;
  // Make the rename itself durable, so a power cut leaves the new file.
  int dir = ::open(DirectoryOf(path).empty() ? "." : DirectoryOf(path).c_str(), O_RDONLY | O_CLOEXEC);
  if (dir >= 0) {
    fsync(dir);
    ::close(dir);
  }
  return true;
}

int64_t FileSize(const std::string& path) {
  struct stat info {};
  if (stat(path.c_str(), &info) != 0) return SizeFailure(CodeFromErrno(errno));
  return info.st_size;
}

}  // namespace platform
