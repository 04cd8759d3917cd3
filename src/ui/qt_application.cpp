#include "ui/qt_application.h"

#include <QApplication>
#include <QThread>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "config/settings.h"
#include "platform/display.h"
#include "platform/process.h"

namespace {

std::atomic<bool> g_interactive{true};

// Qt's remarks (a runtime directory it would like, a signal the offscreen
// platform lacks) are not the agent's: they go to the debug output, as a
// Windows build's do, and the console keeps what the agent says. A fatal
// one ends the process, so it is told to the log and the console as well.
void KeepQtOffTheConsole(QtMsgType type, const QMessageLogContext& /*context*/, const QString& message) {
  const QByteArray text = message.toLocal8Bit();
  platform::DebugOutput("Qt: " + std::string(text.constData()));
  if (type != QtFatalMsg) return;
  TheSettings().LogPrintf("QApplication Error: %s", text.constData());
  std::fprintf(stderr, "Qt: %s\n", text.constData());
}

// The platform Qt starts on: the one asked for, or the offscreen one where
// no display can show the windows (Qt would end the process at an
// unreachable one). Says so in the log when the run goes without windows.
void ChooseQtPlatform() {
  const QByteArray asked = qgetenv("QT_QPA_PLATFORM");
  if (platform::WindowsTurnedOff()) {
    TheSettings().LogPrintf("EnsureUiApplication() Diag: %s is set; running without windows.",
                            platform::kNoWindowsVariable);
  } else if (!asked.isEmpty() && asked != "xcb") {
    return;
  } else {
    std::string display;
    switch (platform::ProbeDisplay(&display)) {
      case platform::DisplayState::kReachable:
        return;
      case platform::DisplayState::kNoneNamed:
        TheSettings().LogPrintf("EnsureUiApplication() Diag: no display is named; running without windows.");
        break;
      case platform::DisplayState::kUnreachable:
        TheSettings().LogPrintf("EnsureUiApplication() Diag: the display \"%s\" cannot be reached; running without "
                                "windows.",
                                display.c_str());
        break;
    }
  }
  qputenv("QT_QPA_PLATFORM", "offscreen");
  SetUiInteractive(false);
}

}  // namespace

QApplication& EnsureUiApplication() {
  if (auto* existing = qobject_cast<QApplication*>(QCoreApplication::instance())) return *existing;
  qInstallMessageHandler(KeepQtOffTheConsole);
  ChooseQtPlatform();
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
