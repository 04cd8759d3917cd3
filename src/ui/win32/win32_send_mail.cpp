/*
 * Runs the Send Mail dialog modally with the attachment already set and a delivery callback that
 * sends synchronously, showing the wait cursor during the call and then restoring the previous
 * cursor.
 */
#include "ui/win32/win32_send_mail.h"

#include "ui/resource_ids.h"
#include "ui/send_mail_dialog.h"
#include "ui/win32/win32_template_dialog.h"

bool RunWin32SendMailDialog(const std::string& attachmentPath, HWND parent) {
  CSendMailDialog dialog;
  dialog.SetAttachment(attachmentPath);
  dialog.SetDelivery([](const SendMailFields& fields) {
    // The SMTP exchange blocks the user-interface thread; the cursor says so.
    HCURSOR previous = SetCursor(LoadCursorA(nullptr, IDC_WAIT));
    SendMailResult result = SendMail(fields);
    SetCursor(previous);
    return result;
  });
  return RunModalDialog(dialog, parent) == kIdOk;
}
