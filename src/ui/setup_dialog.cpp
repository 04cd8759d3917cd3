/*
 * Logic of the Setup dialog. OnInitDialog copies the controller's account into both the current
 * and the previous members and shows it; OnOK reads the four controls, checks them, sets the
 * account on the controller and tries an upload. A failed upload restores the previous account, so
 * the controller keeps the new account only after an upload succeeded with it.
 */
#include "ui/setup_dialog.h"

#include "common/strformat.h"
#include "config/string_resources.h"
#include "report/site_id.h"
#include "report/vantor.h"
#include "ui/data_exchange.h"
#include "ui/dialog_controls.h"
#include "ui/dialog_templates.h"
#include "ui/message_box.h"
#include "ui/resource_ids.h"

CSetupDialog::CSetupDialog(CVantor& controller) : controller_(controller) {}

const DialogTemplate& CSetupDialog::Template() const { return SetupDialogTemplate(); }

void CSetupDialog::OnInitDialog(DialogControls& controls) {
  siteID_ = previousSiteID_ = controller_.GetSiteID();
  userID_ = previousUserID_ = controller_.GetUserID();
  password_ = previousPassword_ = controller_.GetPassword();
  serverAddress_ = previousServerAddress_ = controller_.GetServerAddress();
  controls.SetText(kIdcServerAddress, serverAddress_);
  controls.SetText(kIdcUserId, userID_);
  controls.SetText(kIdcPassword, password_);
  controls.SetText(kIdcSiteId, siteID_);
}

bool CSetupDialog::OnOK(DialogControls& controls) {
  std::string server, user, password, site;
  // The reads stop at the first failing control, and the dialog stays open.
  if (!ReadStoredText(controls, kIdcServerAddress, "IP Address", server) ||
      !ReadStoredText(controls, kIdcUserId, "User ID", user) ||
      !ReadStoredText(controls, kIdcPassword, "Password", password) ||
      !ReadStoredText(controls, kIdcSiteId, "Site Name", site)) {
    return false;
  }
  serverAddress_ = server;
  userID_ = user;
  password_ = password;
  siteID_ = site;
  // Any empty field keeps the dialog open without a message.
  if (password_.empty() || userID_.empty() || serverAddress_.empty() || siteID_.empty()) return false;

  // The site id names the report file here and on the server, so it must
  // stay a plain file name.
  std::string reason;
  if (!IsPlainSiteID(siteID_, &reason)) {
    ShowMessageBox(reason + " Please enter a Site Name without \"/\" or \"\\\", other than \".\" and \"..\".");
    controls.Focus(kIdcSiteId);
    return false;
  }

  controller_.SetAccount(serverAddress_, userID_, password_, siteID_);
  // The upload runs with the new account already set; success closes the dialog.
  if (controller_.UploadData()) return true;
  ShowMessageResource(kIdsUploadFailed, MessageButtons::kOk, MessageIcon::kWarning);
  // The dialog stays open, with the rejected values still in its controls and members.
  controller_.SetAccount(previousServerAddress_, previousUserID_, previousPassword_, previousSiteID_);
  return false;
}
