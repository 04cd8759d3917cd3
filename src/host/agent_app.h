#pragma once
// The library's application object: created when the library is loaded, it
// takes the host's messages and idle time, and carries the request that
// ends the current run.
#include "host/host_message.h"
#include "platform/event.h"

class CAgentApp {
 public:
  CAgentApp();
  virtual ~CAgentApp();
  CAgentApp(const CAgentApp&) = delete;
  CAgentApp& operator=(const CAgentApp&) = delete;

  // The library's start-up when it is loaded; false when the library must
  // not run (ExecThread then returns 0 at once).
  bool InitInstance();
  bool IsInitialized() const { return initialized_; }

  // True when the library consumed the message. Only the agent's own end
  // request or a close of the run's main window ends the run.
  bool PreTranslateMessage(const HostMessage& message);
  // True while more idle work is waiting.
  bool OnIdle(long count);

  // Set by a request to end the run; the run waits on it and clears it when
  // it ends, so a request made before the run reached its wait still counts.
  platform::ManualResetEvent& EndRunRequest() { return endRun_; }

 private:
  static bool EndsTheRun(const HostMessage& message);
  bool initialized_ = false;
  platform::ManualResetEvent endRun_;
};

// The application object of the loaded library.
CAgentApp& TheAgentApp();
