#pragma once
// The run's main object where the agent is built without its desktop: it
// stands where the main dialog does, owning the report cycle controller,
// settling the account at start, starting reporting and the version check,
// and waiting until the run is told to end or a new version is ready.
#include <memory>
#include <optional>

#include "platform/event.h"

class CVantor;

class CHeadlessMainDialog {
 public:
  // How the run ended, as the main dialog's loop says it.
  static constexpr int kResultNewVersion = 1;
  static constexpr int kResultExit = 0;
  static constexpr int kResultFailed = -2;  // the account could not be read or stored


  CHeadlessMainDialog();
  // Stops reporting, then destroys the controller with its sources.
  virtual ~CHeadlessMainDialog();
  CHeadlessMainDialog(const CHeadlessMainDialog&) = delete;
  CHeadlessMainDialog& operator=(const CHeadlessMainDialog&) = delete;

  // Settles the account and starts reporting, then waits for endRun and
  // clears it. Without a stored site id there is no Setup dialog to ask, so
  // the run ends at once with a log entry (kResultExit); an account that
  // cannot be read or stored ends it with kResultFailed.
  int RunModalLoop(platform::ManualResetEvent& endRun);

  CVantor& controller() { return *controller_; }

 private:
  // Nothing when the account is settled, else the result the run ends with.
  std::optional<int> SettleAccount();
  std::unique_ptr<CVantor> controller_;
};
