#include "ui_site.h"

#include <QApplication>
#include <cstdlib>
#include <filesystem>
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

std::string UiSite::UseCopyingViewer() {
  std::string seen = Directory("viewer") + "/seen.log";
  std::string viewer = Directory("viewer") + "/viewer.sh";
  WriteFileText(viewer, "#!/bin/sh\ncp \"$1\" '" + seen + ".part' && mv '" + seen + ".part' '" + seen + "'\n");
  std::filesystem::permissions(viewer, std::filesystem::perms::owner_all);
  setenv("TRELLANE_TEXT_VIEWER", viewer.c_str(), 1);
  return seen;
}

void EnsureTestApplication() {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  EnsureUiApplication();
}
