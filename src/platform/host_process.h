#pragma once
// What a host program needs from its own process: hearing the requests to end
// it, and starting afresh as the same program.
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace platform {

// Turns the requests to end the program (Ctrl-C, a termination signal) into
// calls of a handler on a thread of its own, where any code may run, instead
// of ending the process. The thread sleeps until a request or Stop arrives:
// an idle program is never woken to look.
class TerminationWatch {
 public:
  TerminationWatch();
  ~TerminationWatch();
  TerminationWatch(const TerminationWatch&) = delete;
  TerminationWatch& operator=(const TerminationWatch&) = delete;

  // Call before any other thread is started, so that every thread the
  // program makes leaves the requests to this one.
  bool Start(std::function<void()> onRequest);
  void Stop();

 private:
  // What the system needs to wait for both kinds of wake-up; each platform
  // defines its own.
  struct State;
  std::unique_ptr<State> state_;
};

// Replaces the running program by a fresh start of its own executable with
// these arguments (arguments[0] is the program name). Returns only when that
// failed.
bool RestartProgram(const std::vector<std::string>& arguments);

}  // namespace platform
