#pragma once
// One run of the agent behind whatever shows it: the account decision at
// start, the report cycle controller, the version check and the thread that
// waits for a new version or the host's end request. The faces (the Qt
// dialog, the Win32 dialog, the run without windows) show things and run
// their own message loop; the order in which a run starts and stops, and
// what each ending means to ExecThread, is decided here once.
#include <memory>
#include <optional>

#include "platform/event.h"
#include "platform/thread.h"

class CVantor;
class CVersionChecker;

// What the driver asks of the face that shows the run.
class RunFace {
 public:
  enum class SetupAnswer { kAccepted, kCancelled, kNoScreen };
  virtual ~RunFace() = default;
  // A site without an id: the Setup dialog with the controller, on the
  // run's thread. kNoScreen when nobody could see it.
  virtual SetupAnswer AskForAccount(CVantor& controller) = 0;
  // Called on the watch thread: the face ends its loop with result on the
  // run's own thread. hostRequest: the host asked for the end, and the
  // dialogs open on that thread are to be cancelled first.
  virtual void EndRunFromWatch(int result, bool hostRequest) = 0;
};

class CRunDriver {
 public:
  // How the run's message loop ended.
  static constexpr int kResultNewVersion = 1;  // the version checker downloaded one
  static constexpr int kResultExit = 0;        // "Exit" on the tray menu, or the host's end request
  static constexpr int kResultQuit = -1;       // a quit request (the "Exit" button, a cancelled setup)
  static constexpr int kResultFailed = -2;     // the account could not be read or stored: the run failed

  // endRun, when given, is the host's request to end the run, which may be
  // set from any thread.
  CRunDriver(RunFace& face, platform::ManualResetEvent* endRun);
  // Stops the version check if the face has not, then reporting, then
  // destroys the controller with its sources.
  ~CRunDriver();
  CRunDriver(const CRunDriver&) = delete;
  CRunDriver& operator=(const CRunDriver&) = delete;

  // The dialog's initialisation: the watch thread, the account decision,
  // reporting when the account is settled, and the version check (started
  // even when the run is about to end; the teardown stops it). Nothing when
  // the run goes on, else the result it ends with.
  std::optional<int> Start();
  // The first steps of the teardown, before the face removes its tray
  // icon: the watch thread ends and the version check is destroyed.
  void StopVersionCheck();
  // The face's loop has ended: a host request made meanwhile is used up.
  void LoopEnded();

  // ExecThread's result for the loop's result.
  static int ExecThreadResult(int loopResult);

  CVantor& Controller() { return *controller_; }
  platform::ManualResetEvent& NewVersionEvent() { return newVersionEvent_; }
  bool IsReportingStarted() const { return reportingStarted_; }

 private:
  std::optional<int> SettleAccount();
  void WatchNewVersion();

  RunFace& face_;
  platform::ManualResetEvent* endRun_;
  std::unique_ptr<CVantor> controller_;
  platform::Thread watchThread_;
  platform::ManualResetEvent newVersionEvent_;
  platform::ManualResetEvent watchStopEvent_;
  std::unique_ptr<CVersionChecker> versionChecker_;
  bool reportingStarted_ = false;
};
