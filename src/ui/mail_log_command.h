#pragma once
// "Mail Log" on the tray menu.

class QWidget;

// Joins the diagnostic log through the log object, whether or not logging
// is enabled, and opens the Send Mail dialog with the joined file attached
// (no attachment when the log could not be joined); true when it ended with
// "Send".
bool MailDiagnosticLog(QWidget* parent);
