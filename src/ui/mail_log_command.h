#pragma once
// "Mail Log" on the tray menu: join the diagnostic log and open the Send
// Mail dialog with it attached. The Send Mail dialog belongs to the mail
// code, which installs it here.
#include <functional>
#include <string>

class QWidget;

// Gets the joined log's path (empty when it could not be joined) and the
// window to open the dialog over; true when the mail was sent.
using MailLogCommand = std::function<bool(const std::string& logPath, QWidget* parent)>;

void SetMailLogCommand(MailLogCommand command);
// Joins the log through the log object, whether or not logging is enabled,
// and runs the installed command; false when none is installed.
bool MailDiagnosticLog(QWidget* parent);
