// The Send Mail dialog as a Qt window.
#include <QApplication>

#include "ui/qt_template_dialog.h"
#include "ui/resource_ids.h"
#include "ui/send_mail_dialog.h"

namespace {

// The SMTP exchange blocks the user-interface thread; the cursor says so.
class WaitCursor {
 public:
  WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
  ~WaitCursor() { QApplication::restoreOverrideCursor(); }
  WaitCursor(const WaitCursor&) = delete;
  WaitCursor& operator=(const WaitCursor&) = delete;
};

}  // namespace

bool RunSendMailDialog(const std::string& attachmentPath, QWidget* parent) {
  CSendMailDialog dialog;
  dialog.SetAttachment(attachmentPath);
  dialog.SetDelivery([](const SendMailFields& fields) {
    WaitCursor wait;
    return SendMail(fields);
  });
  return RunModalDialog(dialog, parent) == kIdOk;
}
