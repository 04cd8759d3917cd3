#include "ui/send_mail_dialog.h"

#include "config/settings.h"
#include "ui/dialog_controls.h"
#include "ui/message_box.h"
#include "ui/resource_ids.h"

namespace {

DialogTemplate MakeSendMail() {
  using K = ControlKind;
  DialogTemplate t;
  t.id = kIddSendMail;
  t.caption = "Send Mail";
  t.fontName = "MS Sans Serif";
  t.pointSize = 8;
  t.width = 282;
  t.height = 274;
  // Controls in the order the Tab key walks them.
  t.controls = {
      {kIdcStatic, K::kStatic, "To: ", 14, 17, 52, 8},
      {kIdcMailTo, K::kEdit, "", 70, 14, 198, 14},
      {kIdcStatic, K::kStatic, "CC: ", 14, 41, 52, 8, kStyleDisabled},
      {kIdcMailCc, K::kEdit, "", 70, 38, 198, 14, kStyleDisabled},
      {kIdcStatic, K::kStatic, "From: ", 14, 65, 52, 8},
      {kIdcMailFrom, K::kEdit, "", 70, 62, 198, 14},
      {kIdcStatic, K::kStatic, "Subject: ", 14, 89, 52, 8},
      {kIdcMailSubject, K::kEdit, "", 70, 86, 198, 14},
      {kIdcStatic, K::kStatic, "Message: ", 14, 113, 52, 8},
      {kIdcMailMessage, K::kEdit, "", 70, 110, 198, 14},
      {kIdcStatic, K::kStatic, "Attachment: ", 14, 137, 52, 8},
      {kIdcMailAttachment, K::kEdit, "", 70, 134, 198, 14},
      {kIdcStatic, K::kGroupBox, "SMTP Settings: ", 7, 160, 268, 66},
      {kIdcStatic, K::kStatic, "Server Address:", 14, 179, 54, 8},
      {kIdcSmtpServer, K::kEdit, "", 70, 176, 198, 14},
      {kIdcStatic, K::kStatic, "User ID: ", 14, 203, 52, 8},
      {kIdcSmtpLoginId, K::kEdit, "", 70, 200, 76, 14},
      {kIdcStatic, K::kStatic, "Password: ", 154, 203, 36, 8},
      {kIdcSmtpPassword, K::kEdit, "", 192, 200, 76, 14, kStylePassword},
      {kIdOk, K::kPushButton, "Send", 78, 246, 50, 14, kStyleDefaultButton},
      {kIdCancel, K::kPushButton, "Cancel", 154, 246, 50, 14},
  };
  return t;
}

}  // namespace

const DialogTemplate& SendMailDialogTemplate() {
  static const DialogTemplate t = MakeSendMail();
  return t;
}

CSendMailDialog::CSendMailDialog() : delivery_([](const SendMailFields& fields) { return SendMail(fields); }) {}

const DialogTemplate& CSendMailDialog::Template() const { return SendMailDialogTemplate(); }

void CSendMailDialog::OnInitDialog(DialogControls& controls) {
  CSettings& settings = TheSettings();
  fields_.serverAddress = settings.GetSmtpServer();
  fields_.password = settings.GetSmtpPassword();
  fields_.userId = settings.GetSmtpLoginID();
  controls.SetText(kIdcMailTo, fields_.to);
  controls.SetText(kIdcMailSubject, fields_.subject);
  controls.SetText(kIdcMailMessage, fields_.message);
  controls.SetText(kIdcMailFrom, fields_.from);
  controls.SetText(kIdcMailCc, fields_.cc);
  controls.SetText(kIdcMailAttachment, fields_.attachment);
  controls.SetText(kIdcSmtpServer, fields_.serverAddress);
  controls.SetText(kIdcSmtpPassword, fields_.password);
  controls.SetText(kIdcSmtpLoginId, fields_.userId);
}

void CSendMailDialog::ReadFields(const DialogControls& controls) {
  fields_.to = controls.GetText(kIdcMailTo);
  fields_.subject = controls.GetText(kIdcMailSubject);
  fields_.message = controls.GetText(kIdcMailMessage);
  fields_.from = controls.GetText(kIdcMailFrom);
  fields_.cc = controls.GetText(kIdcMailCc);
  fields_.attachment = controls.GetText(kIdcMailAttachment);
  fields_.serverAddress = controls.GetText(kIdcSmtpServer);
  fields_.password = controls.GetText(kIdcSmtpPassword);
  fields_.userId = controls.GetText(kIdcSmtpLoginId);
}

bool CSendMailDialog::OnOK(DialogControls& controls) {
  ReadFields(controls);
  if (!HasRecipientAndSender(fields_)) {
    ShowMessageResource(kIdsRecipientAndSenderRequired);
    controls.Focus(fields_.to.empty() ? kIdcMailTo : kIdcMailFrom);
    return false;
  }
  result_ = delivery_(fields_);
  ShowMessageBox(DescribeSendMailResult(*result_), MessageButtons::kOk,
                 result_->Sent() ? MessageIcon::kInformation : MessageIcon::kWarning);
  return true;
}
