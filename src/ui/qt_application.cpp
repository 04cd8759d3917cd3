#include "ui/qt_application.h"

#include <QApplication>
#include <QThread>
#include <atomic>
#include <cstdlib>

namespace {

std::atomic<bool> g_interactive{true};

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
    SetUiInteractive(false);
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

bool UiIsInteractive() { return g_interactive.load(); }

void SetUiInteractive(bool interactive) { g_interactive = interactive; }

bool FilterUiMessage(const void* /*message*/) { return false; }

void ProcessUiIdle() {
  QCoreApplication* application = QCoreApplication::instance();
  if (application == nullptr || application->thread() != QThread::currentThread()) return;
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}
