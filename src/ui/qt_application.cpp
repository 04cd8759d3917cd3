#include "ui/qt_application.h"

#include <QApplication>
#include <QThread>
#include <cstdlib>

namespace {

bool HasDisplay() {
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY"}) {
    const char* value = std::getenv(name);
    if (value != nullptr && *value != '\0') return true;
  }
  return false;
}

}  // namespace

QApplication& EnsureUiApplication() {
  if (auto* existing = qobject_cast<QApplication*>(QCoreApplication::instance())) return *existing;
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && !HasDisplay()) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
  }
  // Qt keeps references to argc and argv for the application's lifetime.
  static int argc = 1;
  static char name[] = "station";
  static char* argv[] = {name, nullptr};
  // Never destroyed: tearing Qt down while the process unloads the library
  // would run after Qt's own statics are gone.
  static QApplication* application = new QApplication(argc, argv);
  application->setQuitOnLastWindowClosed(false);
  return *application;
}

bool FilterUiMessage(const void* /*message*/) { return false; }

void ProcessUiIdle() {
  QCoreApplication* application = QCoreApplication::instance();
  if (application == nullptr || application->thread() != QThread::currentThread()) return;
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}
