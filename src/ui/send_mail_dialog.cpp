/*
 * Logic of the Send Mail dialog. OnInitDialog loads the SMTP account from the settings into
 * fields_ and shows every field; OnOK reads the controls back into fields_, checks recipient and
 * sender, delivers through delivery_ and reports the outcome. Edits to the account stay in fields_
 * and are never written back to the settings. delivery_ starts as a direct SendMail call until
 * SetDelivery replaces it.
 */
#include "ui/send_mail_dialog.h"

#include "config/settings.h"
#include "ui/dialog_controls.h"
#include "ui/dialog_templates.h"
#include "ui/message_box.h"
#include "ui/resource_ids.h"

CSendMailDialog::CSendMailDialog() : delivery_([](const SendMailFields& fields) { return SendMail(fields); }) {}

const DialogTemplate& CSendMailDialog::Template() const { return SendMailDialogTemplate(); }

void CSendMailDialog::OnInitDialog(DialogControls& controls) {
  CSettings& settings = TheSettings();
  fields_.serverAddress = settings.GetSmtpServer();
  fields_.password = settings.GetSmtpPassword();
  fields_.userId = settings.GetSmtpLoginID();
  // Security and CA file come only from the settings: no control shows them, so ReadFields leaves
  // them as loaded here.
  fields_.security = static_cast<SmtpSecurity>(settings.GetSmtpSecurity());
  fields_.caFile = settings.GetSmtpCaFile();
  // To, subject, message, from and cc show whatever fields_ already held, empty unless set; the
  // attachment shows the path given to SetAttachment.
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
    // Focus goes to To when it is empty, otherwise to From.
    controls.Focus(fields_.to.empty() ? kIdcMailTo : kIdcMailFrom);
    return false;
  }
  result_ = delivery_(fields_);
  // Information only when the mail was sent with its attachment; a failed send or an omitted
  // attachment gets a warning.
  ShowMessageBox(DescribeSendMailResult(*result_), MessageButtons::kOk,
                 result_->Sent() && !result_->AttachmentOmitted() ? MessageIcon::kInformation
                                                                  : MessageIcon::kWarning);
  return true;
}
