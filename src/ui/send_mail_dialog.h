#pragma once
// The Send Mail dialog (template 148): a mail with one attachment, normally
// the joined diagnostic log, sent through the SMTP account of the settings,
// which the user may change for this one send. After "Send" the user is told
// whether the server took the mail or which step failed with which code.
#include <functional>
#include <optional>
#include <string>
#include <utility>

#include "mail/send_mail_command.h"
#include "ui/dialog_logic.h"

class QWidget;

// "Both Recipient and Sender are required."
constexpr unsigned kIdsRecipientAndSenderRequired = 1006;

class CSendMailDialog : public DialogLogic {
 public:
  // Delivers the fields; blocks until the SMTP exchange has ended.
  using Delivery = std::function<SendMailResult(const SendMailFields&)>;

  CSendMailDialog();
  // What the opener puts in before the dialog shows.
  void SetAttachment(const std::string& path) { fields_.attachment = path; }
  // The window passes a delivery that shows the wait cursor meanwhile.
  void SetDelivery(Delivery delivery) { delivery_ = std::move(delivery); }

  const DialogTemplate& Template() const override;
  // Shows the attachment and the SMTP account from the settings.
  void OnInitDialog(DialogControls& controls) override;
  // "Send": without To or From, message 1006 and the dialog stays open.
  // Otherwise the mail is sent with the edited account (never stored), the
  // user is told the outcome, and the dialog closes whatever it was.
  bool OnOK(DialogControls& controls) override;

  const SendMailFields& Fields() const { return fields_; }
  // Empty until a send was tried.
  const std::optional<SendMailResult>& Result() const { return result_; }

 private:
  void ReadFields(const DialogControls& controls);

  SendMailFields fields_;
  Delivery delivery_;
  std::optional<SendMailResult> result_;
};

// The "Mail Log" command: the Send Mail dialog over parent with the file
// attached, run modally; true when it ended with "Send".
bool RunSendMailDialog(const std::string& attachmentPath, QWidget* parent);
