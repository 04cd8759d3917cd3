#pragma once
// The version checker: once at start and then every 10 minutes it asks the
// update server for the newest version of the library, downloads it into the
// current directory as <base name>.new when it is newer than the running one,
// and sets the new-version event. Installing the file is the host's job.
#include <cstdint>
#include <memory>
#include <string>

#include "platform/event.h"
#include "platform/thread.h"

class CVersionChecker {
 public:
  static constexpr uint32_t kCheckIntervalMs = 600000;
  static constexpr uint32_t kStopWaitMs = 60000;

  // Fixes the server (see update_server.h), the account and the interval.
  CVersionChecker();
  // Stops the thread (see Stop).
  virtual ~CVersionChecker();
  CVersionChecker(const CVersionChecker&) = delete;
  CVersionChecker& operator=(const CVersionChecker&) = delete;

  // Starts the checker thread, which checks at once and then after every
  // interval. After each download it sets newVersionEvent, which the caller
  // owns, waits on, and keeps alive until Stop returned. True when the
  // thread was started.
  bool Start(platform::ManualResetEvent& newVersionEvent);

  // Sets the stop event and waits at most kStopWaitMs for the thread; a
  // transfer in progress is abandoned within about a second. True when no
  // thread runs any more. Once Stop returned, the new-version event is
  // never touched again, even by a thread that outlived the wait.
  bool Stop();

  // One check on the calling thread. True when a newer library was
  // downloaded (the new-version event given to Start, if any, is set then).
  bool CheckForNewVersion();

  const std::string& Server() const;

 private:
  struct State;
  static bool RunCheck(State& state);

  uint32_t interval_ = kCheckIntervalMs;
  // Shared with the thread, so a thread that outlives the bounded wait in
  // Stop still finds everything it uses.
  std::shared_ptr<State> state_;
  platform::Thread thread_;
};
