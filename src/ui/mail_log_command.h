#pragma once
// "Mail Log" on the tray menu.
#include <functional>
#include <string>

class QWidget;

// Gets the joined log's path (empty when it could not be joined) and the
// window to open over; true when the mail was sent.
using MailLogCommand = std::function<bool(const std::string& logPath, QWidget* parent)>;

// Puts another command in place of the Send Mail dialog; null puts the
// dialog back.
void SetMailLogCommand(MailLogCommand command);

// Joins the diagnostic log through the log object, whether or not logging
// is enabled, and runs the command: the Send Mail dialog with the joined
// file attached (no attachment when the log could not be joined). True
// when it ended with "Send".
bool MailDiagnosticLog(QWidget* parent);
