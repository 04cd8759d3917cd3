#include "platform/thread.h"

#include "platform/errors.h"

namespace platform {

Thread::~Thread() {
  if (!thread_.joinable()) return;
  // A body that ends its own owner cannot wait for itself; it touches
  // nothing of the owner once it has returned from here.
  if (thread_.get_id() == std::this_thread::get_id()) {
    thread_.detach();
    return;
  }
  // Waits however long the body still runs: a body left running would go
  // on using its owner's members after they are gone.
  thread_.join();
}

bool Thread::Start(std::function<void()> body) {
  if (thread_.joinable()) {
    SetLastErrorCode(kErrAlreadyExists);
    return false;
  }
  ended_ = std::make_shared<ManualResetEvent>();
  try {
    thread_ = std::thread([body = std::move(body), ended = ended_]() {
      try {
        body();
      } catch (...) {
        // A worker that throws ends quietly; its owner sees it as ended.
      }
      ended->Set();
    });
  } catch (...) {
    // The system has no thread left to give.
    SetLastErrorCode(kErrNotEnoughMemory);
    return false;
  }
  return true;
}

bool Thread::HasEnded() const { return !ended_ || ended_->IsSet(); }

bool Thread::JoinFor(uint32_t timeoutMs) {
  if (!thread_.joinable()) return true;
  if (!ended_->Wait(timeoutMs)) return false;
  thread_.join();
  return true;
}

}  // namespace platform
