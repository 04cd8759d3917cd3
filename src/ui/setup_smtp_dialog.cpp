/*
 * Logic of the Setup SMTP dialog: the three SMTP settings are shown on init and, on OK, read back
 * and written to the settings.
 */
#include "ui/setup_smtp_dialog.h"

#include "config/settings.h"
#include "ui/data_exchange.h"
#include "ui/dialog_controls.h"
#include "ui/dialog_templates.h"
#include "ui/resource_ids.h"

const DialogTemplate& CSetupSmtpDialog::Template() const { return SetupSmtpDialogTemplate(); }

void CSetupSmtpDialog::OnInitDialog(DialogControls& controls) {
  CSettings& settings = TheSettings();
  password_ = settings.GetSmtpPassword();
  serverAddress_ = settings.GetSmtpServer();
  loginId_ = settings.GetSmtpLoginID();
  controls.SetText(kIdcSmtpPassword, password_);
  controls.SetText(kIdcSmtpServer, serverAddress_);
  controls.SetText(kIdcSmtpLoginId, loginId_);
}

bool CSetupSmtpDialog::OnOK(DialogControls& controls) {
  std::string password, server, login;
  // Any failed read keeps the dialog open and stores nothing.
  if (!ReadStoredText(controls, kIdcSmtpPassword, "Password", password) ||
      !ReadStoredText(controls, kIdcSmtpServer, "Server Address", server) ||
      !ReadStoredText(controls, kIdcSmtpLoginId, "User ID", login)) {
    return false;
  }
  password_ = password;
  serverAddress_ = server;
  loginId_ = login;
  // The check comes after the members were updated, so they hold the rejected values while the
  // settings keep the old ones.
  if (serverAddress_.empty()) return false;
  CSettings& settings = TheSettings();
  settings.SetSmtpServer(serverAddress_);
  settings.SetSmtpPassword(password_);
  settings.SetSmtpLoginID(loginId_);
  return true;
}
