#include "platform/posix/registry/registry_notifier.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <map>
#include <mutex>
#include <thread>

#include "common/thread_annotations.h"
#include "platform/file.h"
#include "platform/posix/registry/hive_store.h"

namespace platform::hive {

namespace {

struct Registration {
  std::string root;
  Hive hive;
  std::string path;
  bool subtree;
  ManualResetEvent* event;
  std::string snapshot;
};

std::string TakeSnapshot(const Registration& registration) {
  std::shared_ptr<const Data> data;
  if (ReadHive(registration.root, registration.hive, &data) != 0) return "\x02unreadable";
  return data->Snapshot(registration.path, registration.subtree);
}

// Hive files are only ever replaced by rename, so a watch on the registry
// directory for names moved in (and written, for hand edits) sees every
// change by any process. The thread lives as long as this object, which the
// library's unload destroys, so no thread outlives the code it runs.
class Notifier {
 public:
  ~Notifier() {
    std::unique_lock<Mutex> guard(lock_);
    if (!thread_.joinable()) return;
    uint64_t one = 1;
    ssize_t ignored = write(wakeFd_, &one, sizeof one);
    (void)ignored;
    guard.unlock();
    thread_.join();
    close(inotifyFd_);
    close(wakeFd_);
  }

  uint64_t Register(Registration registration) {
    MutexLock guard(lock_);
    if (!EnsureThread() || !EnsureWatch(registration.root)) return 0;
    registration.snapshot = TakeSnapshot(registration);
    uint64_t id = nextId_++;
    registrations_[id] = std::move(registration);
    return id;
  }

  void Cancel(uint64_t id) {
    MutexLock guard(lock_);
    registrations_.erase(id);
  }

 private:
  bool EnsureThread() REQUIRES(lock_) {
    if (thread_.joinable()) return true;
    inotifyFd_ = inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
    wakeFd_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (inotifyFd_ < 0 || wakeFd_ < 0) {
      // Close what did open, so the next attempt does not leak it.
      if (inotifyFd_ >= 0) close(inotifyFd_);
      if (wakeFd_ >= 0) close(wakeFd_);
      inotifyFd_ = wakeFd_ = -1;
      return false;
    }
    thread_ = std::thread([this]() { Run(); });
    return true;
  }

  // Adds the watch each time: for a directory already watched inotify hands
  // back the same watch, and a root removed and made again since gets a new
  // one even before the old watch's end has been read.
  bool EnsureWatch(const std::string& root) REQUIRES(lock_) {
    CreateDirectories(root);
    int wd = inotify_add_watch(inotifyFd_, root.c_str(), IN_MOVED_TO | IN_CLOSE_WRITE | IN_DELETE | IN_CREATE);
    if (wd < 0) return false;
    rootsByWatch_[wd] = root;
    return true;
  }

  void Run() {
    pollfd fds[2] = {{inotifyFd_, POLLIN, 0}, {wakeFd_, POLLIN, 0}};
    while (true) {
      if (poll(fds, 2, -1) < 0) continue;
      if (fds[1].revents) return;
      if (fds[0].revents) CheckChangedRoots(DrainEvents());
    }
  }

  std::vector<std::string> DrainEvents() {
    std::vector<std::string> roots;
    alignas(inotify_event) char buffer[8192];
    ssize_t length;
    while ((length = read(inotifyFd_, buffer, sizeof buffer)) > 0) {
      for (char* at = buffer; at < buffer + length;) {
        auto* event = reinterpret_cast<inotify_event*>(at);
        std::string name = event->len ? event->name : "";
        if (event->mask & IN_IGNORED) {  // the root is gone, and its watch with it
          MutexLock guard(lock_);
          rootsByWatch_.erase(event->wd);
        } else if (name.size() > 4 && name.compare(name.size() - 4, 4, ".reg") == 0) {
          MutexLock guard(lock_);
          auto root = rootsByWatch_.find(event->wd);
          if (root != rootsByWatch_.end()) roots.push_back(root->second);
        }
        at += sizeof(inotify_event) + event->len;
      }
    }
    return roots;
  }

  void CheckChangedRoots(const std::vector<std::string>& roots) {
    if (roots.empty()) return;
    MutexLock guard(lock_);
    for (auto it = registrations_.begin(); it != registrations_.end();) {
      bool affected = false;
      for (const std::string& root : roots) affected = affected || root == it->second.root;
      if (affected && TakeSnapshot(it->second) != it->second.snapshot) {
        it->second.event->Set();
        it = registrations_.erase(it);
      } else {
        ++it;
      }
    }
  }

  Mutex lock_;
  std::thread thread_;
  int inotifyFd_ = -1;
  int wakeFd_ = -1;
  uint64_t nextId_ GUARDED_BY(lock_) = 1;
  std::map<uint64_t, Registration> registrations_ GUARDED_BY(lock_);
  std::map<int, std::string> rootsByWatch_ GUARDED_BY(lock_);
};

Notifier& TheNotifier() {
  static Notifier notifier;
  return notifier;
}

}  // namespace

uint64_t RegisterChangeNotification(const std::string& root, Hive hive, const std::string& path, bool subtree,
                                    ManualResetEvent* event) {
  return TheNotifier().Register(Registration{root, hive, path, subtree, event, {}});
}

void CancelChangeNotification(uint64_t id) { TheNotifier().Cancel(id); }

}  // namespace platform::hive
