#pragma once
// The hidden main dialog of one run (template 143): it owns the report cycle
// controller and the version checker, settles the server account at start,
// starts and stops the run's threads, and answers the tray icon, its menu
// and its own buttons. Everything here runs on the host's thread.
#include <QDialog>
#include <memory>
#include <optional>
#include <string>

#include "platform/event.h"
#include "platform/thread.h"
#include "ui/qt_template_widgets.h"

class CTrayIcon;
class CVantor;
class CVersionChecker;
class QEventLoop;
class QPushButton;
class QShortcut;

class CMainDialog : public QDialog {
  Q_OBJECT

 public:
  // How the run's message loop ended.
  static constexpr int kResultNewVersion = 1;  // the version checker downloaded one
  static constexpr int kResultExit = 0;        // "Exit" on the tray menu, or the host's end request
  static constexpr int kResultQuit = -1;       // a quit request (the "Exit" button, a cancelled setup)
  static constexpr int kResultFailed = -2;     // the account could not be read or stored: the run failed

  // The accelerator that shows and hides the Debug Settings button, with
  // Ctrl, Alt and Shift held.
  static constexpr Qt::Key kAcceleratorKey = Qt::Key_F12;

  // Constructs the controller with its sources, the two events and the
  // version checker, and loads the accelerator. endRun, when given, is the
  // host's request to end the run, which may be set from any thread: open
  // dialogs are cancelled, the run ends as "Exit" on the tray menu ends it,
  // and the event is cleared when the loop has ended.
  explicit CMainDialog(platform::ManualResetEvent* endRun = nullptr);
  // Stops what the run started: the watch thread, the version checker, the
  // tray icon, reporting, and then the controller.
  ~CMainDialog() override;

  // Creates the window hidden, adds the tray icon, and initialises: the
  // account start decision (the Setup dialog when no site id is stored, or
  // the end of the run when no screen can show it, or kResultFailed when
  // the account cannot be read or stored), reporting, the version check and
  // the watch thread.
  void Create();
  // Runs the message loop until the run ends and returns how it ended.
  // After kResultQuit the quit request is posted again to the application,
  // so a loop the host runs on this thread ends too (with 0).
  int RunModalLoop();

  // A button, tray menu or accelerator command.
  void OnCommand(int commandId);

  // The native window of the run's main dialog while one is created, else
  // null: the window a host's close message must name to end the run.
  static void* WindowOfRun();

  CVantor& Controller() { return *controller_; }
  CTrayIcon& Tray() { return *tray_; }
  platform::ManualResetEvent& NewVersionEvent() { return newVersionEvent_; }
  bool IsReportingStarted() const { return reportingStarted_; }

 protected:
  void changeEvent(QEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  // Escape and the "Exit" button (id 2).
  void reject() override;

 private:
  void OnInitDialog();
  // Nothing when the account is settled, else the result the run ends with.
  std::optional<int> SettleAccount();
  void StartWatchThread();
  void WatchNewVersion();
  void EndRunForHost();
  void EndModalLoop(int result);
  void PostQuit() { PostEnd(kResultQuit); }
  void PostEnd(int result);
  void Restore();
  void ToggleDebugSettingsButton();
  void ClearLog();
  // Modal dialogs open over the main dialog while it shows, else on their own.
  QWidget* DialogParent();

  QPushButton* debugSettingsButton_ = nullptr;
  std::string versionText_;
  std::unique_ptr<CVantor> controller_;
  platform::Thread watchThread_;
  platform::ManualResetEvent newVersionEvent_;
  platform::ManualResetEvent watchStopEvent_;
  platform::ManualResetEvent* endRun_;
  std::unique_ptr<CVersionChecker> versionChecker_;
  QShortcut* accelerator_ = nullptr;
  std::unique_ptr<CTrayIcon> tray_;
  QtDialogControls controls_;
  QEventLoop* loop_ = nullptr;
  std::optional<int> loopResult_;
  bool reportingStarted_ = false;
  void* nativeWindow_ = nullptr;
};
