#include "host/agent_run.h"

#include <string>

#include "config/settings.h"
#include "config/string_resources.h"
#include "host/host_message.h"
#include "host/run_driver.h"
#ifdef TRELLANE_WITH_UI
#include "ui/main_dialog.h"
#include "ui/qt_application.h"
#else
#include "host/headless_main_dialog.h"
#endif

namespace {

// The main dialog of the run: the tray icon and windows where the desktop is
// built, else the same run without a window. Its loop's result.
int RunMainDialog(CAgentApp& app) {
#ifdef TRELLANE_WITH_UI
  EnsureUiApplication();
  CMainDialog dialog(&app.EndRunRequest());
#else
  CHeadlessMainDialog dialog(&app.EndRunRequest());
#endif
  dialog.Create();
  int result = dialog.RunModalLoop();
  TheSettings().LogString(kIdsExited);
  std::string ignored;
  TheSettings().GetDiagnosticLogFile(ignored);
  return result;
}  // the dialog stops everything the run started, in order, here

}  // namespace

int ExecuteRun(CAgentApp& app) {
  CSettings& settings = TheSettings();
  settings.InitDiagnosticLog();
  settings.LogString(kIdsStarted);
  return CRunDriver::ExecThreadResult(RunMainDialog(app));
}
