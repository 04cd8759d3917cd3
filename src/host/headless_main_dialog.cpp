#include "host/headless_main_dialog.h"

#include "config/settings.h"
#include "report/vantor.h"
#include "update/version_checker.h"

CHeadlessMainDialog::CHeadlessMainDialog() : controller_(std::make_unique<CVantor>()) {}

CHeadlessMainDialog::~CHeadlessMainDialog() {
  controller_->StopReporting();
  controller_.reset();
}

bool CHeadlessMainDialog::SettleAccount() {
  switch (controller_->SettleAccountAtStart()) {
    case AccountStart::kReady:
      return true;
    case AccountStart::kNeedsSetup:
      TheSettings().LogPrintf(
          "ExecThread() Error: No site ID is stored (registry value NetSiteID); set up the server account. "
          "The run ends without reporting.");
      return false;
    case AccountStart::kNotStored:
      TheSettings().LogPrintf("ExecThread() Error: The server account could not be stored. The run ends.");
      return false;
  }
  return false;
}

int CHeadlessMainDialog::RunModalLoop(platform::ManualResetEvent& endRun) {
  if (!SettleAccount()) return 0;
  controller_->StartReporting();
  platform::ManualResetEvent newVersion;
  CVersionChecker versionChecker;
  versionChecker.Start(newVersion);
  bool updated = platform::WaitForAny({&endRun, &newVersion}, platform::kInfinite) == 1;
  versionChecker.Stop();
  endRun.Reset();
  return updated ? 1 : 0;
}
