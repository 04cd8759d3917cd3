/*
 * Manual-reset events built on one shared mutex and condition variable. Set wakes every waiter,
 * and each waiter rechecks its own events under the lock. Wait is WaitForAny over a single event.
 */
#include "platform/event.h"

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace platform {

namespace {
// All events share one lock and one condition, which makes waiting for any
// of several events simple and cheap at the agent's handful of threads.
std::mutex& EventLock() {
  static std::mutex lock;
  return lock;
}
std::condition_variable& EventChanged() {
  static std::condition_variable changed;
  return changed;
}
}  // namespace

ManualResetEvent::ManualResetEvent(bool initiallySet) : set_(initiallySet) {}

ManualResetEvent::~ManualResetEvent() = default;

void ManualResetEvent::Set() {
  {
    std::lock_guard<std::mutex> guard(EventLock());
    set_ = true;
  }
  // Notify all, because the waiters may be waiting on different events.
  EventChanged().notify_all();
}

void ManualResetEvent::Reset() {
  std::lock_guard<std::mutex> guard(EventLock());
  // No notify: no waiter waits for an event to become unset.
  set_ = false;
}

bool ManualResetEvent::IsSet() const {
  std::lock_guard<std::mutex> guard(EventLock());
  return set_;
}

bool ManualResetEvent::Wait(uint32_t timeoutMs) const { return WaitForAny({this}, timeoutMs) == 0; }

int WaitForAny(std::initializer_list<const ManualResetEvent*> events, uint32_t timeoutMs) {
  auto firstSet = [&events]() {
    int index = 0;
    for (const ManualResetEvent* event : events) {
      if (event->set_) return index;
      ++index;
    }
    return kWaitTimeout;
  };
  std::unique_lock<std::mutex> guard(EventLock());
  int found = kWaitTimeout;
  // The predicate records the index it saw under the lock. When wait_for times out, its last check
  // leaves found at kWaitTimeout.
  auto ready = [&]() { return (found = firstSet()) != kWaitTimeout; };
  if (timeoutMs == kInfinite) {
    EventChanged().wait(guard, ready);
  } else {
    EventChanged().wait_for(guard, std::chrono::milliseconds(timeoutMs), ready);
  }
  return found;
}

}  // namespace platform
