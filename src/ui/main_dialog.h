#pragma once
// The hidden main dialog of one run (template 143), the Qt face of the run's
// driver: the driver owns the report cycle controller and the version check
// and decides how the run starts and ends; this dialog shows the Setup
// dialog it asks for, runs the loop, and answers the tray icon, its menu
// and its own buttons. Everything here runs on the host's thread.
#include <QDialog>
#include <memory>
#include <optional>
#include <string>

#include "host/run_driver.h"
#include "platform/event.h"
#include "ui/main_dialog_commands.h"
#include "ui/qt_template_widgets.h"

class CTrayIcon;
class CVantor;
class QEventLoop;
class QPushButton;
class QShortcut;

class CMainDialog : public QDialog, private RunFace, private MainDialogFace {
  Q_OBJECT

 public:
  // How the run's message loop ended.
  static constexpr int kResultNewVersion = CRunDriver::kResultNewVersion;
  static constexpr int kResultExit = CRunDriver::kResultExit;
  static constexpr int kResultQuit = CRunDriver::kResultQuit;
  static constexpr int kResultFailed = CRunDriver::kResultFailed;

  // The accelerator that shows and hides the Debug Settings button, with
  // Ctrl, Alt and Shift held.
  static constexpr Qt::Key kAcceleratorKey = Qt::Key_F12;

  // Constructs the controller with its sources, the two events and the
  // version checker, and loads the accelerator. endRun, when given, is the
  // host's request to end the run, which may be set from any thread: open
  // dialogs are cancelled, the run ends as "Exit" on the tray menu ends it,
  // and the event is cleared when the loop has ended.
  explicit CMainDialog(platform::ManualResetEvent* endRun = nullptr);
  // Stops what the run started: the watch thread and the version checker,
  // the tray icon, then reporting and the controller.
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

  CVantor& Controller() { return driver_->Controller(); }
  CTrayIcon& Tray() { return *tray_; }
  platform::ManualResetEvent& NewVersionEvent() { return driver_->NewVersionEvent(); }
  bool IsReportingStarted() const { return driver_->IsReportingStarted(); }

 protected:
  void changeEvent(QEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  // Escape and the "Exit" button (id 2).
  void reject() override;

 private:
  void OnInitDialog();
  SetupAnswer AskForAccount(CVantor& controller) override;
  void EndRunFromWatch(int result, bool hostRequest) override;
  void EndRunForHost();
  void EndModalLoop(int result);
  void PostEnd(int result);
  // The window work of the shared commands.
  void RunDialog(DialogLogic& dialog) override;
  void Hide() override { hide(); }
  void Restore() override;
  void ToggleDebugSettingsButton() override;
  void PostQuit() override { PostEnd(kResultQuit); }
  void EndLoop(int result) override { EndModalLoop(result); }
  void MailLog() override;
  // Modal dialogs open over the main dialog while it shows, else on their own.
  QWidget* DialogParent();

  QPushButton* debugSettingsButton_ = nullptr;
  std::string versionText_;
  std::unique_ptr<CRunDriver> driver_;
  QShortcut* accelerator_ = nullptr;
  std::unique_ptr<CTrayIcon> tray_;
  QtDialogControls controls_;
  QEventLoop* loop_ = nullptr;
  std::optional<int> loopResult_;
  void* nativeWindow_ = nullptr;
};
