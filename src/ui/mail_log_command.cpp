#include "ui/mail_log_command.h"

#include <string>

#include "config/rotating_log.h"
#include "config/settings.h"
#include "ui/send_mail_dialog.h"

bool MailDiagnosticLog(QWidget* parent) {
  std::string path;
  if (!TheSettings().Log().GetLogFile(path)) path.clear();
  return RunSendMailDialog(path, parent);
}
