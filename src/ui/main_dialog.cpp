#include "ui/main_dialog.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QEventLoop>
#include <QKeySequence>
#include <QPushButton>
#include <QShortcut>
#include <QTimer>
#include <atomic>

#include "config/settings.h"
#include "ui/dialog_templates.h"
#include "ui/mail_log_command.h"
#include "ui/qt_application.h"
#include "ui/qt_template_dialog.h"
#include "ui/resource_ids.h"
#include "ui/setup_dialog.h"
#include "ui/tray_icon.h"

namespace {
// Read from any thread of the host; written by the run's own thread.
std::atomic<void*> windowOfRun{nullptr};
}  // namespace

void* CMainDialog::WindowOfRun() { return windowOfRun.load(); }

CMainDialog::CMainDialog(platform::ManualResetEvent* endRun)
    : QDialog(nullptr),
      driver_(std::make_unique<CRunDriver>(static_cast<RunFace&>(*this), endRun)),
      controls_(*this) {
  BuildTemplateWidgets(*this, MainDialogTemplate(), [this](int id) { OnCommand(id); });
  setWindowIcon(TrayIconImage());
  debugSettingsButton_ = qobject_cast<QPushButton*>(FindControl(*this, kIdcDebugSettings));
  accelerator_ = new QShortcut(QKeySequence(Qt::CTRL | Qt::ALT | Qt::SHIFT | kAcceleratorKey), this);
  connect(accelerator_, &QShortcut::activated, this, [this] { OnCommand(kCmdToggleDebugSettings); });
}

CMainDialog::~CMainDialog() {
  void* mine = nativeWindow_;
  if (mine != nullptr) windowOfRun.compare_exchange_strong(mine, nullptr);
  driver_->StopVersionCheck();
  tray_.reset();
  driver_.reset();
}

void CMainDialog::Create() {
  nativeWindow_ = reinterpret_cast<void*>(winId());
  windowOfRun = nativeWindow_;
  tray_ = std::make_unique<CTrayIcon>([this](int id) { OnCommand(id); }, [this] { Restore(); });
  if (!tray_->Add()) {
    TheSettings().LogPrintf("CMainDialog::Create() Diag: no notification area; running without the tray icon.");
  }
  OnInitDialog();
}

void CMainDialog::OnInitDialog() {
  versionText_ = TheSettings().GetDisplayVersion();
  if (std::optional<int> ended = driver_->Start()) PostEnd(*ended);
  controls_.SetText(kIdcVersions, versionText_);
}

RunFace::SetupAnswer CMainDialog::AskForAccount(CVantor& controller) {
  if (!UiIsInteractive()) return SetupAnswer::kNoScreen;
  CSetupDialog setup(controller);
  return RunModalDialog(setup, DialogParent()) == kIdOk ? SetupAnswer::kAccepted : SetupAnswer::kCancelled;
}

void CMainDialog::EndRunFromWatch(int result, bool hostRequest) {
  // Ends the loop on the host's thread; dropped if the dialog is gone.
  if (hostRequest) {
    QMetaObject::invokeMethod(this, [this] { EndRunForHost(); }, Qt::QueuedConnection);
  } else {
    QMetaObject::invokeMethod(this, [this, result] { EndModalLoop(result); }, Qt::QueuedConnection);
  }
}

void CMainDialog::EndRunForHost() {
  // The host wants the run to end now (Ctrl-C, a shutdown): the dialogs
  // open on this thread are closed as if cancelled, so their loops return.
  for (int guard = 0; guard < 16; ++guard) {
    auto* modal = qobject_cast<QDialog*>(QApplication::activeModalWidget());
    if (modal == nullptr) break;
    modal->reject();
  }
  EndModalLoop(kResultExit);
}

int CMainDialog::RunModalLoop() {
  int result;
  if (loopResult_) {
    result = *loopResult_;
  } else {
    QEventLoop loop;
    loop_ = &loop;
    result = loop.exec();
    loop_ = nullptr;
  }
  driver_->LoopEnded();
  if (result == kResultQuit) {
    // A queued call rather than a posted Quit event: Qt drops Quit events
    // that wait when a loop starts, and the host's loop starts after ours.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [] { QCoreApplication::quit(); }, Qt::QueuedConnection);
  }
  return result;
}

void CMainDialog::EndModalLoop(int result) {
  // The first reason to end the run is the one it ends with.
  if (loopResult_) return;
  loopResult_ = result;
  if (loop_ != nullptr) loop_->exit(result);
}

void CMainDialog::PostEnd(int result) {
  QMetaObject::invokeMethod(this, [this, result] { EndModalLoop(result); }, Qt::QueuedConnection);
}

void CMainDialog::OnCommand(int commandId) { RunMainDialogCommand(commandId, Controller(), *this); }

void CMainDialog::RunDialog(DialogLogic& dialog) { RunModalDialog(dialog, DialogParent()); }

void CMainDialog::MailLog() { MailDiagnosticLog(DialogParent()); }

void CMainDialog::changeEvent(QEvent* event) {
  QDialog::changeEvent(event);
  if (event->type() == QEvent::WindowStateChange && isMinimized()) {
    // Minimising hides the window instead; only the tray icon stays.
    QTimer::singleShot(0, this, [this] {
      setWindowState(windowState() & ~Qt::WindowMinimized);
      hide();
    });
  }
}

void CMainDialog::closeEvent(QCloseEvent* event) {
  event->ignore();
  OnCommand(kIdCancel);
}

void CMainDialog::reject() { OnCommand(kIdCancel); }

void CMainDialog::Restore() {
  showNormal();
  raise();
  activateWindow();
}

void CMainDialog::ToggleDebugSettingsButton() {
  if (debugSettingsButton_ != nullptr) debugSettingsButton_->setHidden(!debugSettingsButton_->isHidden());
}

QWidget* CMainDialog::DialogParent() { return isVisible() ? this : nullptr; }
