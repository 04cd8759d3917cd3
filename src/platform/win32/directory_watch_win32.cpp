// Directory change notification with ReadDirectoryChangesW on an I/O
// completion port, the way the system offers it: one directory handle per
// watch, one overlapped read armed at a time, completions handed out by key.
#include "platform/directory_watch.h"

#include <chrono>
#include <map>
#include <mutex>

#include "common/strings.h"
#include "platform/errors.h"
#include "platform/event.h"
#include "platform/win32/windows_api.h"

namespace platform {

namespace {

constexpr DWORD kChangeBufferSize = 64 * 1024;

// Wine reports one write as two FILE_ACTION_MODIFIED records, sometimes in
// two completions: a repeat of the same name this soon, with the file's
// time and size as they were at the first, is the same write. A second write
// soon after changes them and is told.
constexpr auto kModifiedRepeatWindow = std::chrono::milliseconds(200);

bool Fail(long code) {
  SetLastErrorCode(code);
  return false;
}

std::string NormalizedPath(const std::string& path) {
  std::string normalized = ToLowerAscii(path);
  for (char& c : normalized) {
    if (c == '/') c = '\\';
  }
  while (normalized.size() > 3 && normalized.back() == '\\') normalized.pop_back();
  return normalized;
}

// The directory part of a name below the watched directory; "" at the top.
std::string ParentOf(const std::string& name) {
  size_t slash = name.find_last_of("\\/");
  return slash == std::string::npos ? std::string() : name.substr(0, slash);
}

// Windows reports a rename within one directory as its old and its new name,
// and a move between directories, or into or out of the tree, as a removal
// and an addition; Wine may report a move as an old or a new name alone. A
// name whose partner is not beside it in the same directory is told the
// Windows way. A file added, also one moved in, arrives whole unless a write
// of it follows, so it is reported written as well when writes are asked for.
std::vector<DirectoryChange> PairRenames(const std::vector<DirectoryChange>& records, const std::string& directory,
                                         uint32_t filter) {
  std::vector<DirectoryChange> changes;
  for (size_t i = 0; i < records.size(); ++i) {
    DirectoryChange record = records[i];
    if (record.action == DirectoryChangeAction::kRenamedOldName) {
      const bool paired = i + 1 < records.size() && records[i + 1].action == DirectoryChangeAction::kRenamedNewName &&
                          ParentOf(records[i + 1].name) == ParentOf(record.name);
      if (paired) {
        changes.push_back(record);
        changes.push_back(records[++i]);
        continue;
      }
      record.action = DirectoryChangeAction::kRemoved;
    } else if (record.action == DirectoryChangeAction::kRenamedNewName) {
      record.action = DirectoryChangeAction::kAdded;
    }
    changes.push_back(record);
    if (record.action != DirectoryChangeAction::kAdded || !(filter & kNotifyLastWrite)) continue;
    const bool writeFollows = i + 1 < records.size() && records[i + 1].action == DirectoryChangeAction::kModified &&
                              records[i + 1].name == record.name;
    const DWORD attributes = GetFileAttributesA((directory + "\\" + record.name).c_str());
    const bool isFile = attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
    if (isFile && !writeFollows) changes.push_back({DirectoryChangeAction::kModified, record.name});
  }
  return changes;
}

// A file's last write time and size, to tell one write from the next.
std::string WriteStamp(const std::string& path) {
  WIN32_FILE_ATTRIBUTE_DATA data{};
  if (!GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data)) return std::string();
  const DWORD parts[] = {data.ftLastWriteTime.dwLowDateTime, data.ftLastWriteTime.dwHighDateTime, data.nFileSizeLow,
                         data.nFileSizeHigh};
  return std::string(reinterpret_cast<const char*>(parts), sizeof parts);
}

DWORD SystemFilter(uint32_t filter) {
  DWORD system = 0;
  if (filter & kNotifyFileName) system |= FILE_NOTIFY_CHANGE_FILE_NAME;
  if (filter & kNotifyDirName) system |= FILE_NOTIFY_CHANGE_DIR_NAME;
  if (filter & kNotifyLastWrite) system |= FILE_NOTIFY_CHANGE_LAST_WRITE;
  return system;
}

}  // namespace

struct DirectoryWatch::State {
  std::string path;
  HANDLE directory = INVALID_HANDLE_VALUE;
  DirectoryChangePort::Impl* port = nullptr;
  uintptr_t key = 0;
  bool armed = false;
  uint32_t filter = 0;
  OVERLAPPED overlapped{};
  alignas(DWORD) char buffer[kChangeBufferSize];
  DWORD completedBytes = 0;
  bool completed = false;
  // A completion with no bytes: the system's buffer overflowed and the
  // changes of the whole tree since the last read are gone.
  bool overflowed = false;
  std::string lastModified;
  std::chrono::steady_clock::time_point lastModifiedAt;
  std::string lastModifiedStamp;

  // Ends an outstanding read and waits until the system no longer writes
  // into the buffer.
  void CancelRead() {
    if (!armed || directory == INVALID_HANDLE_VALUE) return;
    CancelIoEx(directory, &overlapped);
    DWORD ignored = 0;
    GetOverlappedResult(directory, &overlapped, &ignored, TRUE);
    armed = false;
  }
};

struct DirectoryChangePort::Impl {
  std::mutex lock;
  HANDLE port = nullptr;
  std::map<uintptr_t, DirectoryWatch::State*> watches;
};

bool SameDirectoryPath(const std::string& a, const std::string& b) { return NormalizedPath(a) == NormalizedPath(b); }

DirectoryWatch::DirectoryWatch() : state_(std::make_unique<State>()) {}

DirectoryWatch::~DirectoryWatch() { Close(); }

bool DirectoryWatch::Open(const std::string& directory) {
  Close();
  DWORD attributes = GetFileAttributesA(directory.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
    return Fail(kErrPathNotFound);
  }
  HANDLE handle = CreateFileA(directory.c_str(), FILE_LIST_DIRECTORY,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                              FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OVERLAPPED, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    long error = LastErrorCode();
    return Fail(error == kErrFileNotFound ? kErrPathNotFound : error);
  }
  state_->directory = handle;
  state_->path = directory;
  SetLastErrorCode(kErrSuccess);
  return true;
}

bool DirectoryWatch::IsOpen() const { return state_->directory != INVALID_HANDLE_VALUE; }

void DirectoryWatch::Close() {
  DirectoryChangePort::Impl* port = state_->port;
  std::unique_lock<std::mutex> guard;
  if (port) guard = std::unique_lock<std::mutex>(port->lock);
  state_->CancelRead();
  if (port) port->watches.erase(state_->key);
  if (state_->directory != INVALID_HANDLE_VALUE) CloseHandle(state_->directory);
  state_->directory = INVALID_HANDLE_VALUE;
  state_->port = nullptr;
  state_->key = 0;
  state_->path.clear();
  state_->completed = false;
  state_->completedBytes = 0;
  state_->overflowed = false;
  state_->lastModified.clear();
}

const std::string& DirectoryWatch::Path() const { return state_->path; }

bool DirectoryWatch::ReadChanges(bool watchSubtree, uint32_t filter) {
  if (!IsOpen()) return Fail(kErrInvalidHandle);
  DirectoryChangePort::Impl* port = state_->port;
  if (!port) return Fail(kErrInvalidParameter);
  std::lock_guard<std::mutex> guard(port->lock);
  if (state_->armed) return true;
  state_->filter = filter;
  state_->overlapped = OVERLAPPED{};
  if (!ReadDirectoryChangesW(state_->directory, state_->buffer, kChangeBufferSize, watchSubtree ? TRUE : FALSE,
                             SystemFilter(filter), nullptr, &state_->overlapped, nullptr)) {
    return false;
  }
  state_->armed = true;
  return true;
}

std::vector<DirectoryChange> DirectoryWatch::TakeChanges() {
  DirectoryChangePort::Impl* port = state_->port;
  std::unique_lock<std::mutex> guard;
  if (port) guard = std::unique_lock<std::mutex>(port->lock);
  std::vector<DirectoryChange> changes;
  if (!state_->completed) return changes;
  state_->completed = false;
  // No bytes means the buffer overflowed: the changes of that read are lost,
  // which TakeLostChanges tells the reader.
  DWORD size = state_->completedBytes;
  auto now = std::chrono::steady_clock::now();
  std::vector<DirectoryChange> records;
  for (DWORD at = 0; size > 0 && at + sizeof(FILE_NOTIFY_INFORMATION) <= size;) {
    const auto* record = reinterpret_cast<const FILE_NOTIFY_INFORMATION*>(state_->buffer + at);
    std::string name = win32::NarrowText(record->FileName, record->FileNameLength / sizeof(wchar_t));
    auto action = static_cast<DirectoryChangeAction>(record->Action);
    bool repeat = false;
    if (action == DirectoryChangeAction::kModified) {
      const std::string stamp = WriteStamp(state_->path + "\\" + name);
      repeat = name == state_->lastModified && now - state_->lastModifiedAt < kModifiedRepeatWindow &&
               stamp == state_->lastModifiedStamp;
      state_->lastModified = name;
      state_->lastModifiedAt = now;
      state_->lastModifiedStamp = stamp;
    } else if (name == state_->lastModified) {
      state_->lastModified.clear();
    }
    if (!repeat) records.push_back({action, name});
    if (record->NextEntryOffset == 0) break;
    at += record->NextEntryOffset;
  }
  return PairRenames(records, state_->path, state_->filter);
}

std::vector<DirectoryWatch::LostChanges> DirectoryWatch::TakeLostChanges() {
  DirectoryChangePort::Impl* port = state_->port;
  std::unique_lock<std::mutex> guard;
  if (port) guard = std::unique_lock<std::mutex>(port->lock);
  std::vector<LostChanges> lost;
  if (state_->overflowed) lost.push_back({std::string(), 0, std::string()});
  state_->overflowed = false;
  return lost;
}

// One handle covers the whole tree, so no subdirectory is ever left
// unwatched: there is nothing to try again.
void DirectoryWatch::RetryUnwatched() {}

DirectoryChangePort::DirectoryChangePort() : impl_(std::make_unique<Impl>()) {}

DirectoryChangePort::~DirectoryChangePort() { Close(); }

bool DirectoryChangePort::Open() {
  if (IsOpen()) return true;
  impl_->port = CreateIoCompletionPort(INVALID_HANDLE_VALUE, nullptr, 0, 1);
  return impl_->port != nullptr;
}

bool DirectoryChangePort::IsOpen() const { return impl_->port != nullptr; }

void DirectoryChangePort::Close() {
  std::lock_guard<std::mutex> guard(impl_->lock);
  for (auto& [key, watch] : impl_->watches) {
    watch->CancelRead();
    watch->port = nullptr;
    watch->key = 0;
  }
  impl_->watches.clear();
  if (impl_->port) CloseHandle(impl_->port);
  impl_->port = nullptr;
}

bool DirectoryChangePort::Attach(DirectoryWatch* watch, uintptr_t key) {
  if (!IsOpen()) return Fail(kErrInvalidHandle);
  if (!watch || !watch->IsOpen() || key == 0) return Fail(kErrInvalidParameter);
  DirectoryWatch::State* state = watch->state_.get();
  std::lock_guard<std::mutex> guard(impl_->lock);
  if (state->port || impl_->watches.count(key)) return Fail(kErrInvalidParameter);
  // A handle stays tied to the first port it joins, under that key.
  if (!CreateIoCompletionPort(state->directory, impl_->port, key, 0)) return false;
  state->port = impl_.get();
  state->key = key;
  impl_->watches[key] = state;
  return true;
}

PortWaitResult DirectoryChangePort::Wait(uint32_t timeoutMs, uintptr_t* key) {
  using Clock = std::chrono::steady_clock;
  auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  while (true) {
    HANDLE port;
    {
      std::lock_guard<std::mutex> guard(impl_->lock);
      port = impl_->port;
    }
    if (!port) return PortWaitResult::kAborted;
    DWORD waitMs = INFINITE;
    if (timeoutMs != kInfinite) {
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
      waitMs = left > 0 ? static_cast<DWORD>(left) : 0;
    }
    DWORD bytes = 0;
    ULONG_PTR completionKey = 0;
    OVERLAPPED* overlapped = nullptr;
    BOOL ok = GetQueuedCompletionStatus(port, &bytes, &completionKey, &overlapped, waitMs);
    if (!overlapped) {
      if (ok) {
        *key = completionKey;  // the stop packet
        return PortWaitResult::kCompleted;
      }
      DWORD error = GetLastError();
      if (error == WAIT_TIMEOUT) return PortWaitResult::kTimeout;
      if (error == ERROR_ABANDONED_WAIT_0 || error == ERROR_INVALID_HANDLE) return PortWaitResult::kAborted;
      return PortWaitResult::kFailed;
    }
    std::lock_guard<std::mutex> guard(impl_->lock);
    auto found = impl_->watches.find(completionKey);
    // A read that was cancelled, or belongs to a watch closed since, is no
    // change to hand out.
    if (found == impl_->watches.end() || &found->second->overlapped != overlapped || !found->second->armed) {
      continue;
    }
    DirectoryWatch::State* watch = found->second;
    watch->armed = false;
    if (!ok) continue;
    watch->completed = true;
    watch->completedBytes = bytes;
    if (bytes == 0) watch->overflowed = true;
    *key = completionKey;
    return PortWaitResult::kCompleted;
  }
}

bool DirectoryChangePort::PostStop() {
  if (!IsOpen()) return Fail(kErrInvalidHandle);
  return PostQueuedCompletionStatus(impl_->port, 0, 0, nullptr) != 0;
}

}  // namespace platform
