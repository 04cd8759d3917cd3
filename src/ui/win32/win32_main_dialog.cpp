#include "ui/win32/win32_main_dialog.h"

#include <windows.h>

#include <atomic>

#include "config/rotating_log.h"
#include "config/settings.h"
#include "ui/dialog_templates.h"
#include "ui/resource_ids.h"
#include "ui/send_mail_dialog.h"
#include "ui/setup_dialog.h"
#include "ui/win32/win32_send_mail.h"
#include "ui/win32/win32_template_dialog.h"
#include "ui/win32/win32_text.h"
#include "ui/win32/win32_tray_icon.h"

namespace {

// The watch thread's end of the run, posted to the dialog: wParam the
// result, lParam nonzero for the host's request.
constexpr UINT kEndRunMessage = WM_APP + 101;

// The run's dialog lives on the host's thread; its window is read from any.
thread_local CWin32MainDialog* current = nullptr;
std::atomic<void*> windowOfRun{nullptr};

HWND AsWindow(void* window) { return static_cast<HWND>(window); }

// False for a service's window station, whose windows nobody sees.
bool DesktopIsVisible() {
  USEROBJECTFLAGS flags{};
  HWINSTA station = GetProcessWindowStation();
  if (station == nullptr || !GetUserObjectInformationW(station, UOI_FLAGS, &flags, sizeof flags, nullptr)) {
    return true;
  }
  return (flags.dwFlags & WSF_VISIBLE) != 0;
}

}  // namespace

// The dialog procedure, which reaches the dialog's private handling.
struct MainDialogMessages {
  static INT_PTR CALLBACK Proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_INITDIALOG) {
      SetWindowLongPtrW(window, DWLP_USER, lParam);
      return TRUE;
    }
    auto* self = reinterpret_cast<CWin32MainDialog*>(GetWindowLongPtrW(window, DWLP_USER));
    return self != nullptr ? self->OnMessage(message, wParam, lParam) : FALSE;
  }
};

CWin32MainDialog* CWin32MainDialog::Current() { return current; }

void* CWin32MainDialog::WindowOfRun() { return windowOfRun.load(); }

CWin32MainDialog::CWin32MainDialog(platform::ManualResetEvent* endRun)
    : driver_(std::make_unique<CRunDriver>(static_cast<RunFace&>(*this), endRun)) {
  ACCEL toggle{FVIRTKEY | FCONTROL | FALT | FSHIFT, static_cast<WORD>(kAcceleratorKey),
               static_cast<WORD>(kCmdToggleDebugSettings)};
  accelerators_ = CreateAcceleratorTableW(&toggle, 1);
}

CWin32MainDialog::~CWin32MainDialog() {
  driver_->StopVersionCheck();
  tray_.reset();
  driver_.reset();
  void* mine = window_;
  if (mine != nullptr) windowOfRun.compare_exchange_strong(mine, nullptr);
  if (window_ != nullptr) DestroyWindow(AsWindow(window_));
  if (accelerators_ != nullptr) DestroyAcceleratorTable(static_cast<HACCEL>(accelerators_));
  if (current == this) current = nullptr;
}

void CWin32MainDialog::Create() {
  current = this;
  window_ =
      CreateTemplateDialog(MainDialogTemplate(), nullptr, MainDialogMessages::Proc, reinterpret_cast<LPARAM>(this));
  if (window_ == nullptr) {
    TheSettings().LogPrintf("CWin32MainDialog::Create() Error %lu: the main dialog cannot be created.",
                            GetLastError());
    loopResult_ = kResultFailed;
    return;
  }
  windowOfRun = window_;
  SendMessageW(AsWindow(window_), WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(TrayIconHandle()));
  tray_ = std::make_unique<CWin32TrayIcon>(AsWindow(window_));
  if (!tray_->Add()) {
    TheSettings().LogPrintf("CWin32MainDialog::Create() Diag: no notification area; running without the tray icon.");
  }
  std::string versionText = TheSettings().GetDisplayVersion();
  if (std::optional<int> ended = driver_->Start()) EndLoop(*ended);
  SetDlgItemTextW(AsWindow(window_), kIdcVersions, Utf8ToWide(versionText).c_str());
}

intptr_t CWin32MainDialog::OnMessage(unsigned message, uintptr_t wParam, intptr_t lParam) {
  switch (message) {
    case WM_COMMAND:
      OnCommand(LOWORD(wParam));
      return TRUE;
    case WM_CLOSE:
      OnCommand(kIdCancel);
      return TRUE;
    case WM_SIZE:
      // Minimising hides the window instead; only the tray icon stays.
      if (wParam == SIZE_MINIMIZED) Hide();
      return FALSE;
    case kTrayCallbackMessage:
      if (wParam == static_cast<WPARAM>(kIconTray)) OnTrayCallback(lParam);
      return TRUE;
    case kEndRunMessage:
      if (lParam != 0) CancelOpenDialogs();
      EndLoop(static_cast<int>(wParam));
      return TRUE;
    default:
      return FALSE;
  }
}

void CWin32MainDialog::OnTrayCallback(intptr_t mouseMessage) {
  if (mouseMessage == WM_LBUTTONDBLCLK) {
    Restore();
  } else if (mouseMessage == WM_RBUTTONDOWN) {
    if (int command = tray_->TrackMenu()) OnCommand(command);
  }
}

void CWin32MainDialog::OnCommand(int commandId) { RunMainDialogCommand(commandId, driver_->Controller(), *this); }

bool CWin32MainDialog::PreTranslateMessage(void* message) {
  if (window_ == nullptr) return false;
  auto* record = static_cast<MSG*>(message);
  if (accelerators_ != nullptr &&
      TranslateAcceleratorW(AsWindow(window_), static_cast<HACCEL>(accelerators_), record)) {
    return true;
  }
  return IsDialogMessageW(AsWindow(window_), record) != FALSE;
}

int CWin32MainDialog::RunModalLoop() {
  MSG message;
  while (!loopResult_) {
    BOOL got = GetMessageW(&message, nullptr, 0, 0);
    if (got == 0) {
      loopResult_ = kResultQuit;
      break;
    }
    if (got < 0) {
      loopResult_ = kResultFailed;
      break;
    }
    if (PreTranslateMessage(&message)) continue;
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
  driver_->LoopEnded();
  if (*loopResult_ == kResultQuit) PostQuitMessage(0);  // for the host's own loop
  return *loopResult_;
}

RunFace::SetupAnswer CWin32MainDialog::AskForAccount(CVantor& controller) {
  // A Setup dialog nobody can see would hold the run forever.
  if (!DesktopIsVisible()) return SetupAnswer::kNoScreen;
  CSetupDialog setup(controller);
  return RunModalDialog(setup, AsWindow(DialogParent())) == kIdOk ? SetupAnswer::kAccepted : SetupAnswer::kCancelled;
}

void CWin32MainDialog::EndRunFromWatch(int result, bool hostRequest) {
  // Ends the loop on the host's thread; the window outlives this thread.
  PostMessageW(AsWindow(window_), kEndRunMessage, static_cast<WPARAM>(result), hostRequest ? 1 : 0);
}

void CWin32MainDialog::RunDialog(DialogLogic& dialog) { RunModalDialog(dialog, AsWindow(DialogParent())); }

void CWin32MainDialog::Hide() { ShowWindow(AsWindow(window_), SW_HIDE); }

void CWin32MainDialog::Restore() {
  ShowWindow(AsWindow(window_), SW_SHOWNORMAL);
  SetForegroundWindow(AsWindow(window_));
  SetFocus(AsWindow(window_));
}

bool CWin32MainDialog::IsDebugSettingsButtonShown() const {
  // The button's own visible style: the dialog around it is mostly hidden.
  return (GetWindowLongW(GetDlgItem(AsWindow(window_), kIdcDebugSettings), GWL_STYLE) & WS_VISIBLE) != 0;
}

void CWin32MainDialog::ToggleDebugSettingsButton() {
  HWND button = GetDlgItem(AsWindow(window_), kIdcDebugSettings);
  ShowWindow(button, IsDebugSettingsButtonShown() ? SW_HIDE : SW_SHOW);
}

void CWin32MainDialog::PostQuit() {
  // Ends the loop as a quit message would; the loop then posts the quit
  // request for the host's own loop. A quit message that reached a loop
  // already ending for another reason would instead linger in the queue.
  EndLoop(kResultQuit);
}

void CWin32MainDialog::EndLoop(int result) {
  // The first reason to end the run is the one it ends with.
  if (loopResult_) return;
  loopResult_ = result;
  PostMessageW(AsWindow(window_), WM_NULL, 0, 0);  // wakes the loop
}

void CWin32MainDialog::MailLog() {
  std::string path;
  if (!TheSettings().Log().GetLogFile(path)) path.clear();
  RunWin32SendMailDialog(path, AsWindow(DialogParent()));
}

void* CWin32MainDialog::DialogParent() const { return IsWindowVisible(AsWindow(window_)) ? window_ : nullptr; }
