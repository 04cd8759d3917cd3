#include "host/run_driver.h"

#include "config/settings.h"
#include "host/host_message.h"
#include "report/vantor.h"
#include "update/version_checker.h"

CRunDriver::CRunDriver(RunFace& face, platform::ManualResetEvent* endRun)
    : face_(face),
      endRun_(endRun),
      controller_(std::make_unique<CVantor>()),
      versionChecker_(std::make_unique<CVersionChecker>()) {}

CRunDriver::~CRunDriver() {
  StopVersionCheck();
  controller_->StopReporting();
  controller_.reset();
}

std::optional<int> CRunDriver::Start() {
  // The watch thread also carries the host's request to end the run, which
  // must reach the run while the Setup dialog asks at start; so it starts
  // first. Nothing sets the new-version event before the check below starts.
  watchThread_.Start([this] { WatchNewVersion(); });
  std::optional<int> ended = SettleAccount();
  if (!ended) {
    controller_->StartReporting();
    reportingStarted_ = true;
  }
  versionChecker_->Start(newVersionEvent_);
  return ended;
}

std::optional<int> CRunDriver::SettleAccount() {
  switch (controller_->SettleAccountAtStart()) {
    case AccountStart::kReady:
      return std::nullopt;
    case AccountStart::kNotStored:
    case AccountStart::kUnreadable:
      // Asking for an account the registry cannot give or keep would only
      // hide why; the run ends as failed (the registry's error is logged).
      return kResultFailed;
    case AccountStart::kNeedsSetup:
      break;
  }
  switch (face_.AskForAccount(*controller_)) {
    case RunFace::SetupAnswer::kAccepted:
      return std::nullopt;
    case RunFace::SetupAnswer::kCancelled:
      return kResultQuit;
    case RunFace::SetupAnswer::kNoScreen:
      break;
  }
  // A Setup dialog nobody can see would hold the run forever.
  TheSettings().LogPrintf(
      "CRunDriver::Start() Error: No site ID is stored (registry value NetSiteID) and there is no screen to "
      "show the Setup dialog on; set up the server account. The run ends without reporting.");
  return kResultQuit;
}

void CRunDriver::WatchNewVersion() {
  // Without a host request to wait for, the stop event stands in for it.
  const platform::ManualResetEvent* endRun = endRun_ != nullptr ? endRun_ : &watchStopEvent_;
  int which = platform::WaitForAny({&watchStopEvent_, &newVersionEvent_, endRun}, platform::kInfinite);
  if (which == 1) face_.EndRunFromWatch(kResultNewVersion, false);
  if (which == 2) face_.EndRunFromWatch(kResultExit, true);
}

void CRunDriver::StopVersionCheck() {
  watchStopEvent_.Set();
  watchThread_.JoinFor(platform::kInfinite);
  versionChecker_.reset();
}

void CRunDriver::LoopEnded() {
  if (endRun_ != nullptr) endRun_->Reset();
}

int CRunDriver::ExecThreadResult(int loopResult) {
  if (loopResult > 0) return kExecThreadNewVersion;
  return loopResult == kResultFailed ? kExecThreadRunFailed : kExecThreadEnded;
}
