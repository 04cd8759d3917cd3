#pragma once
// A worker thread that is stopped by its owner and joined with a bound.
#include <functional>
#include <memory>
#include <thread>

#include "platform/event.h"

namespace platform {

class Thread {
 public:
  Thread() = default;
  ~Thread();
  Thread(const Thread&) = delete;
  Thread& operator=(const Thread&) = delete;

  bool Start(std::function<void()> body);
  bool IsStarted() const { return thread_.joinable(); }
  bool HasEnded() const;
  // Waits at most timeoutMs for the thread to end. False on time-out: the
  // thread goes on and is left to finish on its own.
  bool JoinFor(uint32_t timeoutMs);

 private:
  std::thread thread_;
  std::shared_ptr<ManualResetEvent> ended_;
};

}  // namespace platform
