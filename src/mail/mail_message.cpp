/*
 * Takes the creation time at construction and turns the message's fields into header fields,
 * keeping any priority or mailer fields the caller has set.
 */
#include "mail/mail_message.h"

#include "mail/mail_header_text.h"

CMailMessage::CMailMessage() { creationTime_ = LocalMailDateTime(&zoneOffset_); }

void CMailMessage::SetCreationTime(const MailDateTime& time, int zoneOffset) {
  creationTime_ = time;
  zoneOffset_ = zoneOffset;
}

void CMailMessage::PrepareHeaders() {
  const std::pair<const char*, const char*> defaults[] = {
      {"X-Priority", "3 (Normal)"},
      {"X-MSMail-Priority", "Normal"},
      {"X-Mailer", kMailerName},
      {"Importance", "Normal"},
  };
  for (const auto& [name, value] : defaults) {
    if (headers_.Find(name) < 0) headers_.Append(name, value);
  }
  // Each Replace moves its field to the end, so these five always follow the others, with From
  // last.
  headers_.Replace("Date", FormatMailDate(creationTime_, zoneOffset_));
  headers_.Replace("Subject", SingleLine(subject_));
  headers_.Replace("Cc", FormatAddressList(cc_));
  headers_.Replace("To", FormatAddressList(to_));
  headers_.Replace("From", FormatAddressList({sender_}));
}
