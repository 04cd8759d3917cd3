#pragma once
// The run's main object where the agent is built without its desktop: it
// stands where the main dialog does, owning the report cycle controller,
// settling the account at start, starting reporting and the version check,
// and waiting until the run is told to end or a new version is ready.
#include <memory>

#include "platform/event.h"

class CVantor;

class CHeadlessMainDialog {
 public:
  CHeadlessMainDialog();
  // Stops reporting, then destroys the controller with its sources.
  virtual ~CHeadlessMainDialog();
  CHeadlessMainDialog(const CHeadlessMainDialog&) = delete;
  CHeadlessMainDialog& operator=(const CHeadlessMainDialog&) = delete;

  // Settles the account and starts reporting, then waits for endRun and
  // clears it. Without a stored site id there is no Setup dialog to ask, so
  // the run ends at once with a log entry. The result is the message loop's:
  // 1 when a new version was downloaded, 0 for a run that ended as "Exit" does.
  int RunModalLoop(platform::ManualResetEvent& endRun);

  CVantor& controller() { return *controller_; }

 private:
  bool SettleAccount();
  std::unique_ptr<CVantor> controller_;
};
