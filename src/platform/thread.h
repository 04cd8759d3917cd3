#pragma once
// A worker thread that is stopped by its owner and joined with a bound. The
// body may use its owner's members: the thread never outlives this object.
#include <functional>
#include <memory>
#include <thread>

#include "platform/event.h"

namespace platform {

class Thread {
 public:
  Thread() = default;
  // Waits for the body to end, without a bound, if it still runs.
  ~Thread();
  Thread(const Thread&) = delete;
  Thread& operator=(const Thread&) = delete;

  bool Start(std::function<void()> body);
  bool IsStarted() const { return thread_.joinable(); }
  bool HasEnded() const;
  // Waits at most timeoutMs for the thread to end. False on time-out: the
  // thread goes on, and the destructor waits for it.
  bool JoinFor(uint32_t timeoutMs);

 private:
  std::thread thread_;
  std::shared_ptr<ManualResetEvent> ended_;
};

}  // namespace platform
