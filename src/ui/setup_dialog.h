#pragma once
// The Setup dialog: the site's account on the Vududizir server. The user
// edits only the site id; server, user id and password pass through hidden
// controls. A new account is accepted only after one report really reached
// the server with it.
#include <string>

#include "ui/dialog_logic.h"

class CVantor;

class CSetupDialog : public DialogLogic {
 public:
  explicit CSetupDialog(CVantor& controller);
  const DialogTemplate& Template() const override;
  void OnInitDialog(DialogControls& controls) override;
  bool OnOK(DialogControls& controls) override;

 private:
  std::string serverAddress_;
  std::string userID_;
  std::string password_;
  std::string siteID_;
  CVantor& controller_;
  std::string previousServerAddress_;
  std::string previousUserID_;
  std::string previousPassword_;
  std::string previousSiteID_;
};
