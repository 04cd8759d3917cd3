#include "ui/win32/win32_application.h"

#include "ui/win32/win32_main_dialog.h"

bool FilterUiMessage(const void* message) {
  CWin32MainDialog* dialog = CWin32MainDialog::Current();
  // The record is the host's; translation only reads it.
  return dialog != nullptr && message != nullptr && dialog->PreTranslateMessage(const_cast<void*>(message));
}

void ProcessUiIdle() {}
