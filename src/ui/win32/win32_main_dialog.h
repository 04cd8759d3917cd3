#pragma once
// The hidden main dialog of one run (template 143) as a Win32 window: the
// Win32 face of the run's driver. It shows the Setup dialog the driver asks
// for, runs the run's message loop with the accelerator, and answers the
// tray icon, its menu and its own buttons. Everything here runs on the
// host's thread. The header stays free of windows.h, so the host's code
// can hold the dialog: windows are void* here.
#include <cstdint>
#include <memory>
#include <optional>

#include "host/run_driver.h"
#include "platform/event.h"
#include "ui/main_dialog_commands.h"

class CWin32TrayIcon;

class CWin32MainDialog : private RunFace, private MainDialogFace {
 public:
  static constexpr int kResultNewVersion = CRunDriver::kResultNewVersion;
  static constexpr int kResultExit = CRunDriver::kResultExit;
  static constexpr int kResultQuit = CRunDriver::kResultQuit;
  static constexpr int kResultFailed = CRunDriver::kResultFailed;
  // The accelerator's key, pressed with Ctrl, Alt and Shift.
  static constexpr unsigned kAcceleratorKey = 0x7B;  // VK_F12

  explicit CWin32MainDialog(platform::ManualResetEvent* endRun = nullptr);
  // The watch thread and the version check, the tray icon, then reporting
  // and the controller; the window last.
  ~CWin32MainDialog() override;
  CWin32MainDialog(const CWin32MainDialog&) = delete;
  CWin32MainDialog& operator=(const CWin32MainDialog&) = delete;

  // Creates the window hidden, adds the tray icon and initialises the run.
  void Create();
  // Runs the message loop until the run ends and returns how it ended.
  // After kResultQuit a quit request (code 0) is posted again to this
  // thread's queue for the host's own loop.
  int RunModalLoop();

  // The host's pre-translation of a window message (MSG): the accelerator
  // and the dialog's keys. True when the message was the main dialog's.
  bool PreTranslateMessage(void* message);

  void OnCommand(int commandId);
  void* Window() const { return window_; }
  // The main dialog of the run on this thread, or null.
  static CWin32MainDialog* Current();
  // Its window, from any thread: the window a host's close message must
  // name to end the run.
  static void* WindowOfRun();
  bool IsReportingStarted() const { return driver_->IsReportingStarted(); }
  bool IsDebugSettingsButtonShown() const;
  platform::ManualResetEvent& NewVersionEvent() { return driver_->NewVersionEvent(); }

 private:
  friend struct MainDialogMessages;
  intptr_t OnMessage(unsigned message, uintptr_t wParam, intptr_t lParam);
  void OnTrayCallback(intptr_t mouseMessage);

  SetupAnswer AskForAccount(CVantor& controller) override;
  void EndRunFromWatch(int result, bool hostRequest) override;

  void RunDialog(DialogLogic& dialog) override;
  void Hide() override;
  void Restore() override;
  void ToggleDebugSettingsButton() override;
  void PostQuit() override;
  void EndLoop(int result) override;
  void MailLog() override;

  void* DialogParent() const;

  void* window_ = nullptr;
  void* accelerators_ = nullptr;
  std::unique_ptr<CRunDriver> driver_;
  std::unique_ptr<CWin32TrayIcon> tray_;
  std::optional<int> loopResult_;
};
