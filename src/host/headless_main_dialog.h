#pragma once
// The run's face where the agent is built without its desktop: it stands
// where the main dialog does, with the same run driver behind it, and waits
// until the run is told to end or a new version is ready. There is no Setup
// dialog to ask, so a site without an id ends the run at once.
#include <atomic>
#include <memory>
#include <optional>

#include "host/run_driver.h"
#include "platform/event.h"

class CHeadlessMainDialog : private RunFace {
 public:
  static constexpr int kResultNewVersion = CRunDriver::kResultNewVersion;
  static constexpr int kResultExit = CRunDriver::kResultExit;
  static constexpr int kResultQuit = CRunDriver::kResultQuit;
  static constexpr int kResultFailed = CRunDriver::kResultFailed;

  // endRun is the host's request to end the run.
  explicit CHeadlessMainDialog(platform::ManualResetEvent* endRun);
  ~CHeadlessMainDialog() override;
  CHeadlessMainDialog(const CHeadlessMainDialog&) = delete;
  CHeadlessMainDialog& operator=(const CHeadlessMainDialog&) = delete;

  // Settles the account and starts reporting and the version check.
  void Create();
  // Waits until the run ends and returns how it ended.
  int RunModalLoop();

  CVantor& controller() { return driver_->Controller(); }

 private:
  SetupAnswer AskForAccount(CVantor&) override { return SetupAnswer::kNoScreen; }
  void EndRunFromWatch(int result, bool hostRequest) override;

  std::optional<int> startResult_;
  std::atomic<int> watchResult_{CRunDriver::kResultExit};
  platform::ManualResetEvent ended_;
  std::unique_ptr<CRunDriver> driver_;
};
