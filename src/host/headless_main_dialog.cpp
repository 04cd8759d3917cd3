#include "host/headless_main_dialog.h"

#include "config/settings.h"
#include "report/vantor.h"
#include "update/version_checker.h"

CHeadlessMainDialog::CHeadlessMainDialog() : controller_(std::make_unique<CVantor>()) {}

CHeadlessMainDialog::~CHeadlessMainDialog() {
  controller_->StopReporting();
  controller_.reset();
}

std::optional<int> CHeadlessMainDialog::SettleAccount() {
  switch (controller_->SettleAccountAtStart()) {
    case AccountStart::kReady:
      return std::nullopt;
    case AccountStart::kNeedsSetup:
      TheSettings().LogPrintf(
          "ExecThread() Error: No site ID is stored (registry value NetSiteID); set up the server account. "
          "The run ends without reporting.");
      return kResultExit;
    case AccountStart::kNotStored:
    case AccountStart::kUnreadable:
      return kResultFailed;  // the registry's error is logged
  }
  return kResultFailed;
}

int CHeadlessMainDialog::RunModalLoop(platform::ManualResetEvent& endRun) {
  if (std::optional<int> ended = SettleAccount()) {
    endRun.Reset();
    return *ended;
  }
  controller_->StartReporting();
  platform::ManualResetEvent newVersion;
  CVersionChecker versionChecker;
  versionChecker.Start(newVersion);
  bool updated = platform::WaitForAny({&endRun, &newVersion}, platform::kInfinite) == 1;
  versionChecker.Stop();
  endRun.Reset();
  return updated ? kResultNewVersion : kResultExit;
}
