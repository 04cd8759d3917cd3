#pragma once
// The Setup SMTP dialog: the mail server and the login used to mail the log.
#include <string>

#include "ui/dialog_logic.h"

class CSetupSmtpDialog : public DialogLogic {
 public:
  CSetupSmtpDialog() = default;
  const DialogTemplate& Template() const override;
  void OnInitDialog(DialogControls& controls) override;
  // An empty server address keeps the dialog open without a word; empty
  // login and password are stored as they are.
  bool OnOK(DialogControls& controls) override;

 private:
  std::string password_;
  std::string serverAddress_;
  std::string loginId_;
};
