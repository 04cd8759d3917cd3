#pragma once
// Manual-reset events with wait-for-any, the way the agent's threads signal
// one another to change or stop.
#include <cstdint>
#include <initializer_list>

namespace platform {

constexpr uint32_t kInfinite = 0xFFFFFFFFu;
constexpr int kWaitTimeout = -1;

class ManualResetEvent {
 public:
  explicit ManualResetEvent(bool initiallySet = false);
  ~ManualResetEvent();
  ManualResetEvent(const ManualResetEvent&) = delete;
  ManualResetEvent& operator=(const ManualResetEvent&) = delete;

  void Set();
  void Reset();
  bool IsSet() const;
  // True when the event was set within the time-out.
  bool Wait(uint32_t timeoutMs) const;

 private:
  friend int WaitForAny(std::initializer_list<const ManualResetEvent*>, uint32_t);
  bool set_;
};

// Index of the first set event in the list, or kWaitTimeout.
int WaitForAny(std::initializer_list<const ManualResetEvent*> events, uint32_t timeoutMs);

}  // namespace platform
