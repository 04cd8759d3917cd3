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
#include "config/string_resources.h"
#include "report/vantor.h"
#include "ui/debug_settings_dialog.h"
#include "ui/dialog_templates.h"
#include "ui/logs_dialog.h"
#include "ui/mail_log_command.h"
#include "ui/qt_application.h"
#include "ui/message_box.h"
#include "ui/qt_template_dialog.h"
#include "ui/resource_ids.h"
#include "ui/setup_dialog.h"
#include "ui/setup_smtp_dialog.h"
#include "ui/tray_icon.h"
#include "update/version_checker.h"

namespace {
// Read from any thread of the host; written by the run's own thread.
std::atomic<void*> windowOfRun{nullptr};
}  // namespace

void* CMainDialog::WindowOfRun() { return windowOfRun.load(); }

CMainDialog::CMainDialog(platform::ManualResetEvent* endRun)
    : QDialog(nullptr),
      controller_(std::make_unique<CVantor>()),
      endRun_(endRun),
      versionChecker_(std::make_unique<CVersionChecker>()),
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
  watchStopEvent_.Set();
  watchThread_.JoinFor(platform::kInfinite);
  versionChecker_.reset();
  tray_.reset();
  controller_->StopReporting();
  controller_.reset();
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
  // The watch thread also carries the host's request to end the run, which
  // must reach the run while the Setup dialog asks at start; so it starts
  // first. Nothing sets the new-version event before the check below starts.
  StartWatchThread();
  if (std::optional<int> ended = SettleAccount()) {
    PostEnd(*ended);
  } else {
    controller_->StartReporting();
    reportingStarted_ = true;
  }
  // Started even when the run is about to end; the teardown stops both.
  versionChecker_->Start(newVersionEvent_);
  controls_.SetText(kIdcVersions, versionText_);
}

std::optional<int> CMainDialog::SettleAccount() {
  switch (controller_->SettleAccountAtStart()) {
    case AccountStart::kReady:
      return std::nullopt;
    case AccountStart::kNotStored:
    case AccountStart::kUnreadable:
      // Asking for an account the registry cannot give or keep would only
      // hide why; the run ends as failed (the registry's error is logged).
      return kResultFailed;
    case AccountStart::kNeedsSetup:
      break;
  }
  if (!UiIsInteractive()) {
    // A Setup dialog nobody can see would hold the run forever.
    TheSettings().LogPrintf(
        "CMainDialog::OnInitDialog() Error: No site ID is stored (registry value NetSiteID) and there is no "
        "screen to show the Setup dialog on. The run ends without reporting.");
    return kResultQuit;
  }
  CSetupDialog setup(*controller_);
  if (RunModalDialog(setup, DialogParent()) == kIdOk) return std::nullopt;
  return kResultQuit;
}

void CMainDialog::StartWatchThread() {
  watchThread_.Start([this] { WatchNewVersion(); });
}

void CMainDialog::WatchNewVersion() {
  // Without a host request to wait for, the stop event stands in for it.
  const platform::ManualResetEvent* endRun = endRun_ != nullptr ? endRun_ : &watchStopEvent_;
  int which = platform::WaitForAny({&watchStopEvent_, &newVersionEvent_, endRun}, platform::kInfinite);
  if (which <= 0) return;
  // Ends the loop on the host's thread; dropped if the dialog is gone.
  if (which == 1) {
    QMetaObject::invokeMethod(this, [this] { EndModalLoop(kResultNewVersion); }, Qt::QueuedConnection);
  } else {
    QMetaObject::invokeMethod(this, [this] { EndRunForHost(); }, Qt::QueuedConnection);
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
  if (endRun_ != nullptr) endRun_->Reset();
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

void CMainDialog::OnCommand(int commandId) {
  switch (commandId) {
    case kIdcSetupFtp:
    case kCmdSetup: {
      CSetupDialog dialog(*controller_);
      RunModalDialog(dialog, DialogParent());
      break;
    }
    case kIdcSetupSmtp: {
      CSetupSmtpDialog dialog;
      RunModalDialog(dialog, DialogParent());
      break;
    }
    case kIdcLogsSettings: {
      CLogsDialog dialog;
      RunModalDialog(dialog, DialogParent());
      break;
    }
    case kIdcDebugSettings: {
      CDebugSettingsDialog dialog(*controller_);
      RunModalDialog(dialog, DialogParent());
      break;
    }
    case kIdcMinimize:
      hide();
      break;
    case kIdCancel:
      PostQuit();
      break;
    case kCmdToggleDebugSettings:
      ToggleDebugSettingsButton();
      break;
    case kCmdExit:
      EndModalLoop(kResultExit);
      break;
    case kCmdRestore:
      Restore();
      break;
    case kCmdShowLog:
      TheSettings().ViewDiagnosticLog();
      break;
    case kCmdClearLog:
      ClearLog();
      break;
    case kCmdMailLog:
      MailDiagnosticLog(DialogParent());
      break;
    default:
      break;
  }
}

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

void CMainDialog::ClearLog() {
  if (ShowMessageResource(kIdsClearLogQuestion, MessageButtons::kYesNo, MessageIcon::kQuestion) ==
      MessageAnswer::kYes) {
    TheSettings().ClearDiagnosticLog();
  }
}

QWidget* CMainDialog::DialogParent() { return isVisible() ? this : nullptr; }
