#pragma once
// Directory change notification delivered through a completion port: each
// watched directory is opened as a DirectoryWatch, attached to one port under
// a key, and armed with ReadChanges; a worker waits on the port, takes the
// changes of the watch whose key came out, and arms it again. A packet with
// key 0 (PostStop) tells the worker to end.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace platform {

// What happened to a name, numbered as the system reports it.
enum class DirectoryChangeAction : uint32_t {
  kAdded = 1,
  kRemoved = 2,
  kModified = 3,        // a file written and closed: its content is complete
  kRenamedOldName = 4,
  kRenamedNewName = 5,  // the name a file was renamed (or moved in) to
};

// Which changes a read reports.
constexpr uint32_t kNotifyFileName = 0x1;   // files added, removed, renamed
constexpr uint32_t kNotifyDirName = 0x2;    // directories added, removed, renamed
constexpr uint32_t kNotifyLastWrite = 0x10; // files written

struct DirectoryChange {
  DirectoryChangeAction action;
  // Relative to the watched directory; subdirectories are joined with the
  // platform's path separator.
  std::string name;
};

// Whether two directory paths name the same directory by the file system's
// rule for letter case (significant here, not on Windows).
bool SameDirectoryPath(const std::string& a, const std::string& b);

class DirectoryChangePort;

// One directory opened for change reads (the directory handle with its
// change buffer).
class DirectoryWatch {
 public:
  DirectoryWatch();
  ~DirectoryWatch();
  DirectoryWatch(const DirectoryWatch&) = delete;
  DirectoryWatch& operator=(const DirectoryWatch&) = delete;

  // False with LastErrorCode() set when the path is not an existing directory.
  bool Open(const std::string& directory);
  bool IsOpen() const;
  // Ends the watch's change reads and detaches it from its port.
  void Close();
  const std::string& Path() const;

  // Starts one change read; when changes arrive, the port hands out this
  // watch's key. Changes made while no read is armed are kept for the next
  // read, as a directory handle keeps them between reads. A subtree read
  // covers subdirectories, also those made after it started. A rename
  // within one directory reports the old and the new name; a move between
  // directories reports a removal and an addition, as a move is seen where
  // directory handles watch; a file moved in is also reported written, since
  // it arrives whole.
  bool ReadChanges(bool watchSubtree, uint32_t filter);
  // The changes of the read that completed, oldest first.
  std::vector<DirectoryChange> TakeChanges();

  // A part of the tree whose changes could not all be reported: the system
  // dropped changes (its queue overflowed, or more came than a read holds),
  // a subdirectory could not be watched, or one was made and filled before
  // its watch was in place. The reader looks into the directory itself.
  struct LostChanges {
    std::string directory;  // relative to the watched directory; "" for all of it
    long errorCode = 0;     // why the directory could not be watched; 0 when it is watched
    std::string reason;     // that in words
  };
  // Lost since the read before the one that completed; a read completes for
  // them as for changes.
  std::vector<LostChanges> TakeLostChanges();
  // Tries again to watch the subdirectories that could not be watched. Each
  // is reported lost again: once it is watched, for what came before, and
  // while it is not, because its changes go on being missed.
  void RetryUnwatched();

  struct State;

 private:
  friend class DirectoryChangePort;
  std::unique_ptr<State> state_;
};

enum class PortWaitResult {
  kCompleted,  // a packet: *key is a watch's key, or 0 for the stop packet
  kTimeout,
  kAborted,    // the port was closed under the waiter
  kFailed,     // LastErrorCode() tells why
};

class DirectoryChangePort {
 public:
  DirectoryChangePort();
  ~DirectoryChangePort();
  DirectoryChangePort(const DirectoryChangePort&) = delete;
  DirectoryChangePort& operator=(const DirectoryChangePort&) = delete;

  bool Open();
  bool IsOpen() const;
  // Detaches every watch; call it only when no thread waits on the port.
  void Close();

  // The watch's completions come out of this port under key (not 0). A port
  // takes any number of watches.
  bool Attach(DirectoryWatch* watch, uintptr_t key);
  PortWaitResult Wait(uint32_t timeoutMs, uintptr_t* key);
  // Queues the packet with key 0.
  bool PostStop();

  struct Impl;

 private:
  std::unique_ptr<Impl> impl_;
};

}  // namespace platform
