#pragma once
// Win32 dialogs made from a DialogTemplate and driven by a dialog's logic:
// the controls as DialogControls over the dialog window, the modal run, and
// the dialogs the host's end request has to close.
#include <windows.h>

#include "ui/dialog_controls.h"
#include "ui/dialog_logic.h"

class Win32DialogControls : public DialogControls {
 public:
  explicit Win32DialogControls(HWND dialog) : dialog_(dialog) {}
  std::string GetText(int controlId) const override;
  void SetText(int controlId, const std::string& text) override;
  bool IsChecked(int controlId) const override;
  void SetChecked(int controlId, bool checked) override;
  void ClearLines(int controlId) override;
  void AddLine(int controlId, const std::string& line) override;
  void Focus(int controlId) override;

 private:
  HWND dialog_;
};

// Runs the dialog modally on the calling (user-interface) thread; kIdOk
// when it was confirmed, kIdCancel otherwise.
int RunModalDialog(DialogLogic& logic, HWND parent);
// A window of the dialog, created hidden and not run: for pictures and
// tests. The logic's initialisation has run. The caller destroys it.
HWND CreateLogicDialog(DialogLogic& logic, HWND parent);
// Creates a window from a template alone; dialogProc gets param with
// WM_INITDIALOG.
HWND CreateTemplateDialog(const DialogTemplate& dialogTemplate, HWND parent, DLGPROC dialogProc, LPARAM param);
// Cancels every modal dialog open on this thread, the innermost first, as
// the host's request to end the run does.
void CancelOpenDialogs();
// The module that holds the face's resources (the tray icon).
HINSTANCE FaceModule();
