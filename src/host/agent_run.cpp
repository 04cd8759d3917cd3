#include "host/agent_run.h"

#include <string>

#include "config/settings.h"
#include "config/string_resources.h"
#include "host/host_message.h"
#include "host/run_driver.h"
#if defined(TRELLANE_WITH_UI)
#include "ui/main_dialog.h"
#include "ui/qt_application.h"
#elif defined(TRELLANE_WITH_WIN32_UI)
#include "host/headless_main_dialog.h"
#include "platform/display.h"
#include "ui/win32/win32_main_dialog.h"
#else
#include "host/headless_main_dialog.h"
#endif

namespace {

// The end of the run is logged and the log joined while the dialog still
// exists; destroying it then stops everything the run started, in order.
template <typename Dialog>
int RunDialogLoop(CAgentApp& app) {
  Dialog dialog(&app.EndRunRequest());
  dialog.Create();
  int result = dialog.RunModalLoop();
  TheSettings().LogString(kIdsExited);
  std::string ignored;
  TheSettings().GetDiagnosticLogFile(ignored);
  return result;
}

// The main dialog of the run: the tray icon and windows where the desktop is
// built, else the same run without a window. Its loop's result.
int RunMainDialog(CAgentApp& app) {
#if defined(TRELLANE_WITH_UI)
  EnsureUiApplication();
  return RunDialogLoop<CMainDialog>(app);
#elif defined(TRELLANE_WITH_WIN32_UI)
  if (!platform::WindowsTurnedOff()) return RunDialogLoop<CWin32MainDialog>(app);
  TheSettings().LogPrintf("RunMainDialog() Diag: %s is set; running without windows.", platform::kNoWindowsVariable);
  return RunDialogLoop<CHeadlessMainDialog>(app);
#else
  return RunDialogLoop<CHeadlessMainDialog>(app);
#endif
}

}  // namespace

int ExecuteRun(CAgentApp& app) {
  CSettings& settings = TheSettings();
  settings.InitDiagnosticLog();
  settings.LogString(kIdsStarted);
  return CRunDriver::ExecThreadResult(RunMainDialog(app));
}
