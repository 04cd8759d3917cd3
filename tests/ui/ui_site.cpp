#include "ui_site.h"

#include <QApplication>
#include <string>

#include "config/settings.h"
#include "server_process.h"
#include "ui/qt_application.h"

UiSite::UiSite() {
  // The desktop tests switch logging off and on; each starts with it on.
  TheSettings().SetDiagnosticLogEnabled(true);
  // Nothing listens there: the version check fails at once.
  StoreSetting("UpdateServer", "127.0.0.1:" + std::to_string(FreeLoopbackPort()));
}

void EnsureTestApplication() {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  EnsureUiApplication();
}
