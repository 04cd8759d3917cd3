/*
 * Turns a DialogLogic into a live Win32 dialog. The template is serialised by
 * BuildDialogTemplateEx, the window's DWLP_USER slot holds a ModalState that points to the logic,
 * and LogicDialogProc passes initialisation and button clicks to the logic through a
 * Win32DialogControls made for each message. RunModalDialog also keeps each modal window in a
 * per-thread list from WM_INITDIALOG to WM_DESTROY, and CancelOpenDialogs walks that list to end
 * the dialogs, innermost first.
 */
#include "ui/win32/win32_template_dialog.h"

#include <vector>

#include "ui/resource_ids.h"
#include "ui/win32/win32_dialog_template.h"
#include "ui/win32/win32_text.h"

namespace {

// The modal dialogs open on the run's thread, the innermost last.
thread_local std::vector<HWND> openDialogs;

// modal decides whether OK and Cancel may call EndDialog; a window from CreateLogicDialog stays
// open.
struct ModalState {
  DialogLogic* logic;
  bool modal;
};

DialogLogic* LogicOf(HWND dialog) {
  auto* state = reinterpret_cast<ModalState*>(GetWindowLongPtrW(dialog, DWLP_USER));
  return state != nullptr ? state->logic : nullptr;
}

void Close(HWND dialog, int result) {
  auto* state = reinterpret_cast<ModalState*>(GetWindowLongPtrW(dialog, DWLP_USER));
  if (state != nullptr && state->modal) EndDialog(dialog, result);
}

INT_PTR CALLBACK LogicDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  // DWLP_USER is set before OnInitDialog so that later messages find the state; before that point
  // LogicOf returns null and messages are declined.
  if (message == WM_INITDIALOG) {
    SetWindowLongPtrW(dialog, DWLP_USER, lParam);
    Win32DialogControls controls(dialog);
    reinterpret_cast<ModalState*>(lParam)->logic->OnInitDialog(controls);
    return TRUE;
  }
  // Only button clicks reach the logic; every other message gets the dialog manager's default
  // handling.
  if (message != WM_COMMAND || HIWORD(wParam) != BN_CLICKED) return FALSE;
  DialogLogic* logic = LogicOf(dialog);
  if (logic == nullptr) return FALSE;
  int id = LOWORD(wParam);
  Win32DialogControls controls(dialog);
  if (id == kIdOk) {
    // If OnOK returns false the dialog stays open; Cancel closes without asking the logic.
    if (logic->OnOK(controls)) Close(dialog, kIdOk);
  } else if (id == kIdCancel) {
    Close(dialog, kIdCancel);
  } else {
    logic->OnCommand(id, controls);
  }
  return TRUE;
}

std::wstring WindowText(HWND window) {
  // Room for the reported length plus the terminator; the resize keeps only the characters that
  // GetWindowTextW actually copied.
  std::wstring text(static_cast<size_t>(GetWindowTextLengthW(window)) + 1, L'\0');
  text.resize(static_cast<size_t>(GetWindowTextW(window, text.data(), static_cast<int>(text.size()))));
  return text;
}

}  // namespace

std::string Win32DialogControls::GetText(int controlId) const {
  HWND control = GetDlgItem(dialog_, controlId);
  return control != nullptr ? WideToUtf8(WindowText(control)) : std::string();
}

void Win32DialogControls::SetText(int controlId, const std::string& text) {
  SetDlgItemTextW(dialog_, controlId, Utf8ToWide(text).c_str());
}

bool Win32DialogControls::IsChecked(int controlId) const {
  return IsDlgButtonChecked(dialog_, controlId) == BST_CHECKED;
}

void Win32DialogControls::SetChecked(int controlId, bool checked) {
  CheckDlgButton(dialog_, controlId, checked ? BST_CHECKED : BST_UNCHECKED);
}

void Win32DialogControls::ClearLines(int controlId) { SendDlgItemMessageW(dialog_, controlId, LB_RESETCONTENT, 0, 0); }

void Win32DialogControls::AddLine(int controlId, const std::string& line) {
  std::wstring wide = Utf8ToWide(line);
  SendDlgItemMessageW(dialog_, controlId, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(wide.c_str()));
}

void Win32DialogControls::Focus(int controlId) {
  HWND control = GetDlgItem(dialog_, controlId);
  if (control == nullptr) return;
  // WM_NEXTDLGCTL with lParam TRUE moves focus as the dialog manager would, keeping the default
  // button in step; EM_SETSEL then selects the whole text.
  SendMessageW(dialog_, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(control), TRUE);
  SendMessageW(control, EM_SETSEL, 0, -1);
}

HWND CreateTemplateDialog(const DialogTemplate& dialogTemplate, HWND parent, DLGPROC dialogProc, LPARAM param) {
  std::vector<uint32_t> bytes = BuildDialogTemplateEx(dialogTemplate);
  return CreateDialogIndirectParamW(FaceModule(), reinterpret_cast<LPCDLGTEMPLATEW>(bytes.data()), parent,
                                    dialogProc, param);
}

HWND CreateLogicDialog(DialogLogic& logic, HWND parent) {
  // Lives as long as the window: a dialog made for a picture or a test.
  auto* state = new ModalState{&logic, false};
  HWND dialog = CreateTemplateDialog(logic.Template(), parent, LogicDialogProc, reinterpret_cast<LPARAM>(state));
  if (dialog == nullptr) delete state;
  return dialog;
}

int RunModalDialog(DialogLogic& logic, HWND parent) {
  // bytes and state live on this frame, which lasts through the whole modal loop.
  std::vector<uint32_t> bytes = BuildDialogTemplateEx(logic.Template());
  ModalState state{&logic, true};
  // The list of open dialogs learns the window from its first message.
  struct Tracker {
    static INT_PTR CALLBACK Proc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
      if (message == WM_INITDIALOG) openDialogs.push_back(dialog);
      if (message == WM_DESTROY) std::erase(openDialogs, dialog);
      return LogicDialogProc(dialog, message, wParam, lParam);
    }
  };
  INT_PTR result = DialogBoxIndirectParamW(FaceModule(), reinterpret_cast<LPCDLGTEMPLATEW>(bytes.data()), parent,
                                           Tracker::Proc, reinterpret_cast<LPARAM>(&state));
  // Any other return, including -1 when the dialog cannot be created, counts as a cancel.
  return result == kIdOk ? kIdOk : kIdCancel;
}

void CancelOpenDialogs() {
  // Each cancel ends one dialog's loop once this thread's loop runs again.
  for (auto it = openDialogs.rbegin(); it != openDialogs.rend(); ++it) EndDialog(*it, kIdCancel);
}

HINSTANCE FaceModule() {
  HMODULE module = nullptr;
  // Gets the module that contains this function's own code, which is not necessarily the process's
  // executable, without adding a reference.
  GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                     reinterpret_cast<LPCWSTR>(&FaceModule), &module);
  return module;
}
