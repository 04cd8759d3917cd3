// Directory change notification on inotify. One inotify instance stands for
// the completion port; its watches stand for the directory handles. inotify
// watches one directory each, so a subtree read adds a watch per
// subdirectory and follows directories as they are made, moved and removed.
// An eventfd in semaphore mode carries the stop packets (key 0), a second
// one wakes a waiter when a re-armed watch already has changes queued.
#include "platform/directory_watch.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <map>
#include <mutex>
#include <set>

#include "platform/errors.h"
#include "platform/event.h"
#include "platform/posix/errno_code.h"

namespace platform {

namespace {

// What a change read can keep between two reads; beyond it new changes are
// dropped, as a full change buffer drops them, and the tree is reported lost.
constexpr size_t kMaxQueuedChanges = 4096;

// How long the second half of a rename may lag behind its first half in the
// event queue before the first half counts as a move out of the tree.
constexpr int kRenamePairWaitMs = 20;

constexpr uint32_t kWatchMask = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_CLOSE_WRITE |
                                IN_ONLYDIR | IN_EXCL_UNLINK;

std::string Join(const std::string& directory, const std::string& name) {
  if (directory.empty()) return name;
  if (name.empty()) return directory;
  return directory + "/" + name;
}

bool IsUnder(const std::string& relative, const std::string& directory) {
  return relative == directory ||
         (relative.size() > directory.size() && relative.compare(0, directory.size(), directory) == 0 &&
          relative[directory.size()] == '/');
}

bool Fail(long code) {
  SetLastErrorCode(code);
  return false;
}

bool FailWithErrno() { return Fail(CodeFromErrno(errno)); }

// inotify says ENOSPC when its watch limit is reached, not the disk.
std::string WatchErrorText(int error) {
  if (error == ENOSPC) return "The system's limit of directory watches (fs.inotify.max_user_watches) is reached.";
  return ErrorMessage(CodeFromErrno(error));
}

// A directory that is not there is a missing path, not a missing file.
long DirectoryOpenError(int error) { return error == ENOENT ? kErrPathNotFound : CodeFromErrno(error); }

}  // namespace

struct DirectoryWatch::State {
  std::string path;
  int directoryFd = -1;
  DirectoryChangePort::Impl* port = nullptr;
  uintptr_t key = 0;
  bool started = false;  // the watches are in place
  bool armed = false;    // a change read is outstanding
  bool subtree = false;
  uint32_t filter = 0;
  std::vector<DirectoryChange> queued;
  std::vector<DirectoryChange> completed;
  std::vector<DirectoryWatch::LostChanges> lost;
  std::vector<DirectoryWatch::LostChanges> completedLost;
  // Subdirectories (relative) whose own watch could not be added.
  std::set<std::string> unwatched;
};

struct DirectoryChangePort::Impl {
  struct Subscription {
    DirectoryWatch::State* watch;
    std::string relative;  // the directory's name relative to the watch
  };

  std::mutex lock;
  int inotifyFd = -1;
  int stopFd = -1;
  int wakeFd = -1;
  std::map<uintptr_t, DirectoryWatch::State*> watches;
  std::map<int, std::vector<Subscription>> subscriptions;
  // The first halves of renames (IN_MOVED_FROM) waiting for their second
  // half, by cookie: the directory they left and the name they had.
  struct MoveFrom {
    int wd;
    std::string leaf;
    bool isDirectory;
  };
  std::map<uint32_t, MoveFrom> movesFrom;

  bool IsOpen() const { return inotifyFd >= 0; }

  // How a directory came into a watched tree decides what its content says.
  enum class Arrival {
    kWatchStart,  // there when the read started: its content is old
    kMovedIn,     // moved in whole: only its own name is new
    kMade,        // made just now: whatever is already in it arrived before
                  // its watch was in place
  };

  // Watches the directory (and with recurse its subdirectories) for the
  // watch; false only when the directory itself cannot be watched. A
  // subdirectory that cannot be watched (the watch limit, no rights) is
  // remembered to be tried again, and reported lost with the reason.
  bool AddDirectory(DirectoryWatch::State* watch, const std::string& relative, bool recurse, Arrival arrival) {
    std::string absolute = Join(watch->path, relative);
    uint32_t mask = kWatchMask | (relative.empty() ? 0 : IN_DONT_FOLLOW);
    int wd = inotify_add_watch(inotifyFd, absolute.c_str(), mask);
    if (wd < 0) {
      int error = errno;
      // A subdirectory gone again in the meantime has nothing to lose.
      if (!relative.empty() && error != ENOENT && error != ENOTDIR) {
        watch->unwatched.insert(relative);
        AddLost(watch, relative, CodeFromErrno(error), WatchErrorText(error));
      }
      return Fail(CodeFromErrno(error));
    }
    std::vector<Subscription>& list = subscriptions[wd];
    bool known = false;
    for (Subscription& subscription : list) {
      if (subscription.watch == watch) {
        subscription.relative = relative;
        known = true;
      }
    }
    if (!known) list.push_back({watch, relative});
    if (recurse) ScanDirectory(watch, relative, absolute, arrival);
    return true;
  }

  // Watches the subdirectories. A directory made just now that already
  // holds something got it before its watch was in place (a recording
  // renamed in a new day's directory the moment it was made): how it came
  // can no longer be told, so the directory is reported lost for the
  // reader to look into.
  void ScanDirectory(DirectoryWatch::State* watch, const std::string& relative, const std::string& absolute,
                     Arrival arrival) {
    DIR* directory = opendir(absolute.c_str());
    if (!directory) return;
    std::vector<std::string> subdirectories;
    bool holdsAnything = false;
    while (dirent* entry = readdir(directory)) {
      std::string name = entry->d_name;
      if (name == "." || name == "..") continue;
      holdsAnything = true;
      bool isDirectory = entry->d_type == DT_DIR;
      if (entry->d_type == DT_UNKNOWN) {
        struct stat info {};
        isDirectory = lstat(Join(absolute, name).c_str(), &info) == 0 && S_ISDIR(info.st_mode);
      }
      if (isDirectory) subdirectories.push_back(name);
    }
    closedir(directory);
    if (arrival == Arrival::kMade && holdsAnything) AddLost(watch, relative, 0);
    // Below a directory reported lost, nothing needs reporting again.
    Arrival below = arrival == Arrival::kMade && holdsAnything ? Arrival::kWatchStart : arrival;
    // A subdirectory that vanished in the meantime is simply not watched.
    for (const std::string& name : subdirectories) AddDirectory(watch, Join(relative, name), true, below);
  }

  static void AddLost(DirectoryWatch::State* watch, const std::string& relative, long errorCode,
                      const std::string& reason = std::string()) {
    for (const DirectoryWatch::LostChanges& lost : watch->lost) {
      if (lost.directory == relative && lost.errorCode == errorCode) return;
    }
    watch->lost.push_back({relative, errorCode, reason});
  }

  void RetryUnwatched(DirectoryWatch::State* watch) {
    std::set<std::string> directories = std::move(watch->unwatched);
    watch->unwatched.clear();
    for (const std::string& relative : directories) {
      // One that fails again is remembered and reported again by AddDirectory.
      if (AddDirectory(watch, relative, watch->subtree, Arrival::kWatchStart)) AddLost(watch, relative, 0);
    }
    if (watch->armed && !watch->lost.empty()) Wake();
  }

  // Drops the watch's subscriptions for a directory and everything under it.
  void RemoveDirectory(DirectoryWatch::State* watch, const std::string& relative) {
    RemoveSubscriptions([&](const Subscription& s) { return s.watch == watch && IsUnder(s.relative, relative); });
  }

  void RemoveWatch(DirectoryWatch::State* watch) {
    RemoveSubscriptions([&](const Subscription& s) { return s.watch == watch; });
  }

  template <typename Predicate>
  void RemoveSubscriptions(Predicate matches) {
    for (auto it = subscriptions.begin(); it != subscriptions.end();) {
      std::vector<Subscription>& list = it->second;
      std::erase_if(list, matches);
      if (list.empty()) {
        inotify_rm_watch(inotifyFd, it->first);
        it = subscriptions.erase(it);
      } else {
        ++it;
      }
    }
  }

  void RenameDirectory(DirectoryWatch::State* watch, const std::string& from, const std::string& to) {
    for (auto& [wd, list] : subscriptions) {
      for (Subscription& subscription : list) {
        if (subscription.watch == watch && IsUnder(subscription.relative, from)) {
          subscription.relative = to + subscription.relative.substr(from.size());
        }
      }
    }
  }

  void DrainEvents() {
    ReadEvents();
    // The two halves of a rename are queued together; one read may still
    // end between them. Give the second half a moment before the first
    // counts as a move out of the tree.
    if (!movesFrom.empty()) {
      pollfd more {inotifyFd, POLLIN, 0};
      if (poll(&more, 1, kRenamePairWaitMs) > 0) ReadEvents();
    }
    for (auto& [cookie, from] : movesFrom) MovedOut(from);
    movesFrom.clear();
  }

  void ReadEvents() {
    alignas(inotify_event) char buffer[16384];
    while (true) {
      ssize_t length = read(inotifyFd, buffer, sizeof buffer);
      if (length <= 0) break;
      for (char* at = buffer; at < buffer + length;) {
        auto* event = reinterpret_cast<inotify_event*>(at);
        Dispatch(*event);
        at += sizeof(inotify_event) + event->len;
      }
    }
  }

  void Dispatch(const inotify_event& event) {
    if (event.mask & IN_Q_OVERFLOW) {
      // The system dropped events: nobody can tell where.
      for (auto& [key, watch] : watches) AddLost(watch, std::string(), 0);
      return;
    }
    if (event.mask & IN_IGNORED) {
      subscriptions.erase(event.wd);
      return;
    }
    if (!subscriptions.count(event.wd)) return;
    std::string leaf = event.len ? std::string(event.name) : std::string();
    bool isDirectory = (event.mask & IN_ISDIR) != 0;
    if (event.mask & IN_MOVED_FROM) {
      movesFrom[event.cookie] = MoveFrom {event.wd, leaf, isDirectory};
      return;
    }
    if (event.mask & IN_MOVED_TO) {
      auto from = movesFrom.find(event.cookie);
      if (from == movesFrom.end()) {
        MovedIn(event.wd, leaf, isDirectory);
      } else if (from->second.wd == event.wd) {
        Renamed(event.wd, from->second.leaf, leaf, isDirectory);
        movesFrom.erase(from);
      } else {
        // Moved between directories: to a directory handle's watcher that
        // is a removal and an addition, not a rename.
        MovedOut(from->second);
        movesFrom.erase(from);
        MovedIn(event.wd, leaf, isDirectory);
      }
      return;
    }
    for (const Subscription& subscription : SubscribersOf(event.wd)) {
      std::string name = Join(subscription.relative, leaf);
      Queue(subscription.watch, event.mask, isDirectory, name);
      if (isDirectory && subscription.watch->subtree && (event.mask & IN_CREATE)) {
        AddDirectory(subscription.watch, name, true, Arrival::kMade);
      }
    }
  }

  // A copy: tree upkeep may change the map.
  std::vector<Subscription> SubscribersOf(int wd) {
    auto found = subscriptions.find(wd);
    return found == subscriptions.end() ? std::vector<Subscription>() : found->second;
  }

  void Renamed(int wd, const std::string& fromLeaf, const std::string& toLeaf, bool isDirectory) {
    for (const Subscription& subscription : SubscribersOf(wd)) {
      std::string from = Join(subscription.relative, fromLeaf);
      std::string to = Join(subscription.relative, toLeaf);
      Queue(subscription.watch, IN_MOVED_FROM, isDirectory, from);
      Queue(subscription.watch, IN_MOVED_TO, isDirectory, to);
      if (isDirectory && subscription.watch->subtree) RenameDirectory(subscription.watch, from, to);
    }
  }

  void MovedOut(const MoveFrom& from) {
    for (const Subscription& subscription : SubscribersOf(from.wd)) {
      std::string name = Join(subscription.relative, from.leaf);
      Queue(subscription.watch, IN_DELETE, from.isDirectory, name);
      // Its events would carry names it no longer has.
      if (from.isDirectory) RemoveDirectory(subscription.watch, name);
    }
  }

  void MovedIn(int wd, const std::string& leaf, bool isDirectory) {
    for (const Subscription& subscription : SubscribersOf(wd)) {
      std::string name = Join(subscription.relative, leaf);
      Queue(subscription.watch, IN_CREATE, isDirectory, name);
      // A file moved in arrives whole, as one written and closed does.
      if (!isDirectory) Queue(subscription.watch, IN_CLOSE_WRITE, false, name);
      if (isDirectory && subscription.watch->subtree) AddDirectory(subscription.watch, name, true, Arrival::kMovedIn);
    }
  }

  static void Queue(DirectoryWatch::State* watch, uint32_t mask, bool isDirectory, const std::string& name) {
    uint32_t nameFilter = isDirectory ? kNotifyDirName : kNotifyFileName;
    DirectoryChangeAction action;
    uint32_t needed = nameFilter;
    if (mask & IN_CREATE) {
      action = DirectoryChangeAction::kAdded;
    } else if (mask & IN_DELETE) {
      action = DirectoryChangeAction::kRemoved;
    } else if (mask & IN_MOVED_FROM) {
      action = DirectoryChangeAction::kRenamedOldName;
    } else if (mask & IN_MOVED_TO) {
      action = DirectoryChangeAction::kRenamedNewName;
    } else if (mask & IN_CLOSE_WRITE) {
      action = DirectoryChangeAction::kModified;
      needed = kNotifyLastWrite;
    } else {
      return;
    }
    if (!(watch->filter & needed)) return;
    if (watch->queued.size() >= kMaxQueuedChanges) {
      AddLost(watch, std::string(), 0);
      return;
    }
    watch->queued.push_back({action, name});
  }

  DirectoryWatch::State* TakeReady() {
    for (auto& [key, watch] : watches) {
      if (watch->armed && (!watch->queued.empty() || !watch->lost.empty())) {
        watch->completed = std::move(watch->queued);
        watch->queued.clear();
        watch->completedLost = std::move(watch->lost);
        watch->lost.clear();
        watch->armed = false;
        return watch;
      }
    }
    return nullptr;
  }

  void Wake() {
    uint64_t one = 1;
    ssize_t ignored = write(wakeFd, &one, sizeof one);
    (void)ignored;
  }
};

bool SameDirectoryPath(const std::string& a, const std::string& b) { return a == b; }

DirectoryWatch::DirectoryWatch() : state_(std::make_unique<State>()) {}

DirectoryWatch::~DirectoryWatch() { Close(); }

bool DirectoryWatch::Open(const std::string& directory) {
  Close();
  int fd = open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return Fail(DirectoryOpenError(errno));
  state_->directoryFd = fd;
  state_->path = directory;
  SetLastErrorCode(kErrSuccess);
  return true;
}

bool DirectoryWatch::IsOpen() const { return state_->directoryFd >= 0; }

void DirectoryWatch::Close() {
  if (DirectoryChangePort::Impl* port = state_->port) {
    std::lock_guard<std::mutex> guard(port->lock);
    port->RemoveWatch(state_.get());
    port->watches.erase(state_->key);
  }
  if (state_->directoryFd >= 0) close(state_->directoryFd);
  *state_ = State();
}

const std::string& DirectoryWatch::Path() const { return state_->path; }

bool DirectoryWatch::ReadChanges(bool watchSubtree, uint32_t filter) {
  if (!IsOpen()) return Fail(kErrInvalidHandle);
  DirectoryChangePort::Impl* port = state_->port;
  if (!port) return Fail(kErrInvalidParameter);
  std::lock_guard<std::mutex> guard(port->lock);
  state_->filter = filter;
  if (!state_->started || (watchSubtree && !state_->subtree)) {
    state_->subtree = watchSubtree;
    using Arrival = DirectoryChangePort::Impl::Arrival;
    if (!port->AddDirectory(state_.get(), std::string(), watchSubtree, Arrival::kWatchStart)) return false;
    state_->started = true;
  }
  state_->armed = true;
  if (!state_->queued.empty() || !state_->lost.empty()) port->Wake();
  return true;
}

std::vector<DirectoryChange> DirectoryWatch::TakeChanges() {
  DirectoryChangePort::Impl* port = state_->port;
  std::unique_lock<std::mutex> guard;
  if (port) guard = std::unique_lock<std::mutex>(port->lock);
  return std::move(state_->completed);
}

std::vector<DirectoryWatch::LostChanges> DirectoryWatch::TakeLostChanges() {
  DirectoryChangePort::Impl* port = state_->port;
  std::unique_lock<std::mutex> guard;
  if (port) guard = std::unique_lock<std::mutex>(port->lock);
  return std::move(state_->completedLost);
}

void DirectoryWatch::RetryUnwatched() {
  DirectoryChangePort::Impl* port = state_->port;
  if (!port) return;
  std::lock_guard<std::mutex> guard(port->lock);
  if (port->IsOpen() && state_->started) port->RetryUnwatched(state_.get());
}

DirectoryChangePort::DirectoryChangePort() : impl_(std::make_unique<Impl>()) {}

DirectoryChangePort::~DirectoryChangePort() { Close(); }

bool DirectoryChangePort::Open() {
  if (IsOpen()) return true;
  impl_->inotifyFd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  impl_->stopFd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC | EFD_SEMAPHORE);
  impl_->wakeFd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  if (impl_->inotifyFd < 0 || impl_->stopFd < 0 || impl_->wakeFd < 0) {
    long error = CodeFromErrno(errno);
    Close();
    return Fail(error);
  }
  return true;
}

bool DirectoryChangePort::IsOpen() const { return impl_->IsOpen(); }

void DirectoryChangePort::Close() {
  std::lock_guard<std::mutex> guard(impl_->lock);
  for (auto& [key, watch] : impl_->watches) {
    watch->port = nullptr;
    watch->key = 0;
    watch->started = false;
    watch->armed = false;
  }
  impl_->watches.clear();
  impl_->subscriptions.clear();
  impl_->movesFrom.clear();
  for (int* fd : {&impl_->inotifyFd, &impl_->stopFd, &impl_->wakeFd}) {
    if (*fd >= 0) close(*fd);
    *fd = -1;
  }
}

bool DirectoryChangePort::Attach(DirectoryWatch* watch, uintptr_t key) {
  if (!IsOpen()) return Fail(kErrInvalidHandle);
  if (!watch || !watch->IsOpen() || key == 0) return Fail(kErrInvalidParameter);
  DirectoryWatch::State* state = watch->state_.get();
  std::lock_guard<std::mutex> guard(impl_->lock);
  if (state->port || impl_->watches.count(key)) return Fail(kErrInvalidParameter);
  state->port = impl_.get();
  state->key = key;
  impl_->watches[key] = state;
  return true;
}

PortWaitResult DirectoryChangePort::Wait(uint32_t timeoutMs, uintptr_t* key) {
  using Clock = std::chrono::steady_clock;
  auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  while (true) {
    int inotifyFd, stopFd, wakeFd;
    {
      std::lock_guard<std::mutex> guard(impl_->lock);
      if (!impl_->IsOpen()) return PortWaitResult::kAborted;
      if (DirectoryWatch::State* ready = impl_->TakeReady()) {
        *key = ready->key;
        return PortWaitResult::kCompleted;
      }
      inotifyFd = impl_->inotifyFd;
      stopFd = impl_->stopFd;
      wakeFd = impl_->wakeFd;
    }
    int waitMs = -1;
    if (timeoutMs != kInfinite) {
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
      waitMs = left > 0 ? static_cast<int>(left) : 0;
    }
    pollfd fds[3] = {{stopFd, POLLIN, 0}, {inotifyFd, POLLIN, 0}, {wakeFd, POLLIN, 0}};
    int ready = poll(fds, 3, waitMs);
    if (ready < 0) {
      if (errno == EINTR) continue;
      FailWithErrno();
      return PortWaitResult::kFailed;
    }
    for (const pollfd& fd : fds) {
      if (fd.revents & POLLNVAL) return PortWaitResult::kAborted;
    }
    if (ready == 0) return PortWaitResult::kTimeout;
    uint64_t count = 0;
    if ((fds[0].revents & POLLIN) && read(stopFd, &count, sizeof count) == sizeof count) {
      *key = 0;
      return PortWaitResult::kCompleted;
    }
    if (fds[2].revents & POLLIN) {
      ssize_t ignored = read(wakeFd, &count, sizeof count);
      (void)ignored;
    }
    if (fds[1].revents & POLLIN) {
      std::lock_guard<std::mutex> guard(impl_->lock);
      if (impl_->IsOpen()) impl_->DrainEvents();
    }
  }
}

bool DirectoryChangePort::PostStop() {
  if (!IsOpen()) return Fail(kErrInvalidHandle);
  uint64_t one = 1;
  return write(impl_->stopFd, &one, sizeof one) == sizeof one || FailWithErrno();
}

}  // namespace platform
