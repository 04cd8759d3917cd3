#include "host/agent_run.h"

#include <string>

#include "config/settings.h"
#include "config/string_resources.h"
#include "host/headless_main_dialog.h"

int ExecuteRun(CAgentApp& app) {
  CSettings& settings = TheSettings();
  settings.InitDiagnosticLog();
  settings.LogString(kIdsStarted);
  int loopResult = 0;
  {
    CHeadlessMainDialog dialog;
    loopResult = dialog.RunModalLoop(app.EndRunRequest());
    settings.LogString(kIdsExited);
    std::string ignored;
    settings.GetDiagnosticLogFile(ignored);
  }  // the dialog stops reporting and destroys the controller here
  return loopResult > 0 ? 1 : 0;
}
