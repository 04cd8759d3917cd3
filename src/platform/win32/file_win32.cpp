/*
 * Implements File and the path helpers on Win32, keeping the HANDLE in an intptr_t where -1, the
 * bit pattern of INVALID_HANDLE_VALUE, means closed. Read and Write loop in pieces of at most
 * 0x40000000 bytes, since the system calls take DWORD counts. Truncate restores the file pointer
 * afterwards, and when the handle lacks write access it retries through a second handle opened by
 * path. WriteFileAtomically writes a temporary beside the target and hands it to ReplaceFile,
 * which moves a target in use out of the way. Each failure leaves its code in the thread's last
 * error for callers to read.
 */
#include <atomic>

#include "platform/errors.h"
#include "platform/file.h"
#include "platform/paths.h"
#include "platform/win32/windows_api.h"

namespace platform {

namespace {

HANDLE AsHandle(intptr_t handle) { return reinterpret_cast<HANDLE>(handle); }

DWORD DesiredAccess(File::Access access) {
  switch (access) {
    case File::Access::kRead: return GENERIC_READ;
    case File::Access::kWrite: return GENERIC_WRITE;
    case File::Access::kReadWrite: return GENERIC_READ | GENERIC_WRITE;
    // Only appending: the system puts every write at the end of the file,
    // whoever else appends at the same time.
    case File::Access::kAppend: return FILE_APPEND_DATA | FILE_READ_ATTRIBUTES | SYNCHRONIZE;
  }
  // Reached only for a value outside the enumerators.
  return GENERIC_READ;
}

DWORD CreationDisposition(File::Disposition disposition) {
  switch (disposition) {
    case File::Disposition::kOpenExisting: return OPEN_EXISTING;
    case File::Disposition::kCreateAlways: return CREATE_ALWAYS;
    case File::Disposition::kOpenAlways: return OPEN_ALWAYS;
  }
  return OPEN_EXISTING;
}

// An exclusive open shares nothing. A shared one lets others read, write,
// rename and delete, but no exclusive open can be made while it is held.
DWORD ShareMode(File::Share share) {
  return share == File::Share::kExclusive ? 0 : FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
}

bool Fail(long code) {
  SetLastErrorCode(code);
  return false;
}

bool FailWithLastError() { return Fail(LastErrorCode()); }

bool Attributes(const std::string& path, WIN32_FILE_ATTRIBUTE_DATA* data) {
  return GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, data) != 0;
}

}  // namespace

File::~File() { Close(); }

// The source is left closed (-1) so its destructor does not close the handle that moved.
File::File(File&& other) noexcept : handle_(other.handle_), path_(std::move(other.path_)) { other.handle_ = -1; }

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
  // Appenders never lock each other (nor readers) out.
  if (access == Access::kAppend) share = Share::kShared;
  HANDLE handle = CreateFileA(path.c_str(), DesiredAccess(access), ShareMode(share), nullptr,
                              CreationDisposition(disposition), FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return FailWithLastError();
  handle_ = reinterpret_cast<intptr_t>(handle);
  path_ = path;
  // OPEN_ALWAYS and CREATE_ALWAYS leave ERROR_ALREADY_EXISTS behind on success.
  SetLastErrorCode(kErrSuccess);
  return true;
}

void File::Close() {
  if (handle_ != -1) {
    CloseHandle(AsHandle(handle_));
    handle_ = -1;
  }
}

bool File::Write(const void* data, size_t size) {
  if (handle_ == -1) return Fail(kErrInvalidHandle);
  const char* bytes = static_cast<const char*>(data);
  while (size > 0) {
    // A 3 GiB write, for example, goes out as three 1 GiB calls.
    DWORD chunk = size > 0x40000000u ? 0x40000000u : static_cast<DWORD>(size);
    DWORD written = 0;
    if (!WriteFile(AsHandle(handle_), bytes, chunk, &written, nullptr)) return FailWithLastError();
    // A successful write of zero bytes would loop forever, so it is reported as a full disk.
    if (written == 0) return Fail(kErrDiskFull);
    bytes += written;
    size -= written;
  }
  return true;
}

bool File::Read(void* data, size_t size, size_t* read) {
  *read = 0;
  if (handle_ == -1) return Fail(kErrInvalidHandle);
  char* bytes = static_cast<char*>(data);
  while (*read < size) {
    size_t left = size - *read;
    DWORD chunk = left > 0x40000000u ? 0x40000000u : static_cast<DWORD>(left);
    DWORD got = 0;
    if (!ReadFile(AsHandle(handle_), bytes + *read, chunk, &got, nullptr)) return FailWithLastError();
    // Zero bytes is the end of the file: the call succeeds with *read below size, which the caller
    // must check.
    if (got == 0) break;
    *read += got;
  }
  return true;
}

int64_t File::SeekToEnd() {
  LARGE_INTEGER zero{};
  LARGE_INTEGER end{};
  // Leaves the file pointer at the end; the returned position is the size, or -1 when closed or on
  // failure.
  if (handle_ == -1 || !SetFilePointerEx(AsHandle(handle_), zero, &end, FILE_END)) return -1;
  return end.QuadPart;
}

bool File::SeekTo(int64_t offset) {
  LARGE_INTEGER to{};
  to.QuadPart = offset;
  return handle_ != -1 && SetFilePointerEx(AsHandle(handle_), to, nullptr, FILE_BEGIN);
}

int64_t File::Size() const {
  LARGE_INTEGER size{};
  if (handle_ == -1 || !GetFileSizeEx(AsHandle(handle_), &size)) return -1;
  return size.QuadPart;
}

namespace {

// An append-only handle may not move the end of its file; a second, shared
// handle made for the purpose may.
bool TruncateByPath(const std::string& path, int64_t length) {
  HANDLE handle = CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return FailWithLastError();
  LARGE_INTEGER to{};
  to.QuadPart = length;
  bool done = SetFilePointerEx(handle, to, nullptr, FILE_BEGIN) && SetEndOfFile(handle);
  // Taken before CloseHandle, which may change the last error.
  long error = done ? kErrSuccess : LastErrorCode();
  CloseHandle(handle);
  return done || Fail(error);
}

}  // namespace

bool File::Truncate(int64_t length) {
  if (handle_ == -1) return Fail(kErrInvalidHandle);
  // The end of file is set at the file pointer; the pointer stays where it
  // was, as it does for a truncate elsewhere.
  LARGE_INTEGER zero{}, position{}, to{};
  to.QuadPart = length;
  HANDLE handle = AsHandle(handle_);
  // The current position is saved so that both the failure and the success paths put the pointer
  // back.
  if (!SetFilePointerEx(handle, zero, &position, FILE_CURRENT)) return FailWithLastError();
  if (!SetFilePointerEx(handle, to, nullptr, FILE_BEGIN) || !SetEndOfFile(handle)) {
    long error = LastErrorCode();
    SetFilePointerEx(handle, position, nullptr, FILE_BEGIN);
    // Access denied, as for an append-only handle that lacks write access, sends the truncate
    // through a second handle opened by path; any other error is returned.
    return error == kErrAccessDenied ? TruncateByPath(path_, length) : Fail(error);
  }
  SetFilePointerEx(handle, position, nullptr, FILE_BEGIN);
  return true;
}

bool File::Flush() { return handle_ != -1 && FlushFileBuffers(AsHandle(handle_)); }

// On this platform writing out is the same as a flush.
bool File::WriteOut() { return Flush(); }

bool FileExists(const std::string& path) {
  DWORD attributes = GetFileAttributesA(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool DirectoryExists(const std::string& path) {
  DWORD attributes = GetFileAttributesA(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool CreateDirectory(const std::string& path) {
  if (CreateDirectoryA(path.c_str(), nullptr)) return true;
  long error = LastErrorCode();
  // An existing directory counts as success, but an existing file of that name does not.
  if (error == kErrAlreadyExists && DirectoryExists(path)) return true;
  return Fail(error);
}

bool CreateDirectories(const std::string& path) {
  if (path.empty() || DirectoryExists(path)) return true;
  std::string parent = DirectoryOf(path);
  // Parents are made first; recursion ends where DirectoryOf gives an empty string or the path
  // itself.
  if (!parent.empty() && parent != path && !CreateDirectories(parent)) return false;
  return CreateDirectory(path);
}

bool DeleteFile(const std::string& path) { return DeleteFileA(path.c_str()) || FailWithLastError(); }

// A loaded DLL cannot be replaced or deleted, but it can be renamed: the
// file in use is moved aside, the new one takes its name, and the old one
// goes once nothing maps it (at the latest when the system restarts).
bool ReplaceFile(const std::string& from, const std::string& to) {
  if (MoveFileExA(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) return true;
  long error = LastErrorCode();
  if (error != kErrAccessDenied || !FileExists(to)) return Fail(error);
  // The process id and a counter keep names apart across processes and threads, e.g.
  // "a.dll.in-use-1234-0".
  static std::atomic<unsigned> sequence{0};
  std::string aside = to + ".in-use-" + std::to_string(GetCurrentProcessId()) + "-" +
                      std::to_string(sequence.fetch_add(1));
  // When the move aside fails, the original access denied error is reported.
  if (!MoveFileExA(to.c_str(), aside.c_str(), MOVEFILE_WRITE_THROUGH)) return Fail(error);
  if (!MoveFileExA(from.c_str(), to.c_str(), MOVEFILE_WRITE_THROUGH)) {
    long moveError = LastErrorCode();
    // The old file is put back under its name; a failure of that move is not reported.
    MoveFileExA(aside.c_str(), to.c_str(), MOVEFILE_WRITE_THROUGH);
    return Fail(moveError);
  }
  // A file still mapped cannot be deleted, so its deletion is scheduled for the next restart.
  if (!DeleteFileA(aside.c_str())) MoveFileExA(aside.c_str(), nullptr, MOVEFILE_DELAY_UNTIL_REBOOT);
  // Clears any error DeleteFileA left, since the replace succeeded.
  SetLastErrorCode(kErrSuccess);
  return true;
}

bool SetHiddenAttribute(const std::string& path) {
  DWORD attributes = GetFileAttributesA(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return FailWithLastError();
  // Adds the hidden flag and keeps every other attribute.
  return SetFileAttributesA(path.c_str(), attributes | FILE_ATTRIBUTE_HIDDEN) || FailWithLastError();
}

bool WriteFileAtomically(const std::string& path, const std::string& content, Durability durability) {
  static std::atomic<unsigned> sequence{0};
  // The temporary shares the target's directory, so the final rename stays on one volume.
  std::string temporary = path + ".tmp" + std::to_string(GetCurrentProcessId()) + "-" +
                          std::to_string(sequence.fetch_add(1));
  {
    File file;
    if (!file.Open(temporary, File::Access::kWrite, File::Disposition::kCreateAlways)) return false;
    // kAtomicOnly skips the flush, so the rename may reach the disk before the data does.
    bool durable = durability != Durability::kAtomicOnly;
    if (!file.Write(content) || (durable && !file.Flush())) {
      long error = LastErrorCode();
      file.Close();
      DeleteFileA(temporary.c_str());
      return Fail(error);
    }
  }
  // MOVEFILE_WRITE_THROUGH returns once the rename is on the disk.
  if (!ReplaceFile(temporary, path)) {
    long error = LastErrorCode();
    DeleteFileA(temporary.c_str());
    return Fail(error);
  }
  return true;
}

int64_t FileSize(const std::string& path) {
  WIN32_FILE_ATTRIBUTE_DATA data{};
  if (!Attributes(path, &data)) return -1;
  // The two 32-bit halves give the 64-bit size.
  return (static_cast<int64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}

}  // namespace platform
