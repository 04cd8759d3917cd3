#include "platform/thread.h"

namespace platform {

Thread::~Thread() {
  if (!thread_.joinable()) return;
  if (HasEnded()) {
    thread_.join();
  } else {
    thread_.detach();
  }
}

bool Thread::Start(std::function<void()> body) {
  if (thread_.joinable()) return false;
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
