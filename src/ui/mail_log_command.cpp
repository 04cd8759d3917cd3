/*
 * Keeps the installed Mail Log command in one static and runs it with the joined log's path,
 * falling back to the Send Mail dialog when no command is installed.
 */
#include "ui/mail_log_command.h"

#include "config/rotating_log.h"
#include "config/settings.h"
#include "ui/send_mail_dialog.h"

namespace {
MailLogCommand& InstalledCommand() {
  static MailLogCommand command;
  return command;
}
}  // namespace

void SetMailLogCommand(MailLogCommand command) { InstalledCommand() = std::move(command); }

bool MailDiagnosticLog(QWidget* parent) {
  std::string path;
  // A failed join leaves the path empty, which means no attachment.
  if (!TheSettings().Log().GetLogFile(path)) path.clear();
  const MailLogCommand& command = InstalledCommand();
  return command ? command(path, parent) : RunSendMailDialog(path, parent);
}
