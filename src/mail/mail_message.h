#pragma once
// A mail message and its rendering into the text sent after DATA: RFC 822
// header fields and a MIME body (a single part, or a multipart container
// that may nest a multipart/alternative of the text parts).
#include <cstdint>
#include <string>
#include <vector>

#include "mail/content_encoder.h"
#include "mail/header_list.h"
#include "mail/mail_address.h"
#include "mail/mail_body_part.h"
#include "mail/mail_date.h"

enum MultipartKind : int32_t {
  kMultipartAutomatic = 0,  // mixed with attachments, else alternative
  kMultipartMixed = 1,
  kMultipartAlternative = 2,
  kMultipartRelated = 3,
};

// The fixed frame of one rendering: the header lines and the boundaries.
struct MessageLayout {
  std::string head;
  std::string outer;  // empty for a single part
  std::string inner;  // the nested multipart/alternative's, when there is one
};

// What we call ourselves in the X-Mailer field.
constexpr const char kMailerName[] = "Trellane";

class CMailMessage {
 public:
  // The creation time and the local zone are taken now.
  CMailMessage();
  virtual ~CMailMessage() = default;

  void SetSender(const CMailAddress& sender) { sender_ = sender; }
  void SetSubject(const std::string& subject) { subject_ = subject; }
  void AddRecipient(const CMailAddress& recipient) { to_.push_back(recipient); }
  void AddCcRecipient(const CMailAddress& recipient) { cc_.push_back(recipient); }
  // Bcc recipients get the mail but appear in no header.
  void AddBccRecipient(const CMailAddress& recipient) { bcc_.push_back(recipient); }
  void AddBodyPart(const CMailBodyPart& part) { bodyParts_.push_back(part); }
  void AddAttachment(const CMailAttachment& attachment) { attachments_.push_back(attachment); }
  void SetMultipartKind(MultipartKind kind) { multipartKind_ = kind; }
  // Empty: no Message-ID field.
  void SetMessageId(const std::string& id) { messageId_ = id; }
  void SetCreationTime(const MailDateTime& time, int zoneOffset);

  const CMailAddress& GetSender() const { return sender_; }
  const std::string& GetSubject() const { return subject_; }
  const std::vector<CMailAddress>& GetToList() const { return to_; }
  const std::vector<CMailAddress>& GetCcList() const { return cc_; }
  const std::vector<CMailAddress>& GetBccList() const { return bcc_; }
  MultipartKind GetMultipartKind() const { return multipartKind_; }
  const MailDateTime& GetCreationTime() const { return creationTime_; }
  int GetZoneOffset() const { return zoneOffset_; }
  // Fields set here before rendering (X-Priority, X-Mailer, ...) take the
  // place of the defaults.
  CHeaderList& Headers() { return headers_; }

  // Fills the header list from the message's fields.
  void PrepareHeaders();
  // Renders the whole message into text. May be called again; each call
  // regenerates the generated fields, and a multipart kind chosen by the
  // first call stays.
  void BuildMessageText(std::string& text);
  // The same in two steps, for a message too large to hold: the fields and
  // boundaries are fixed once, then the text is written to a sink in pieces
  // (attachments read while they are written) as often as wanted, each
  // time the same. False when the sink stopped, or an attachment could not
  // be read to its end once its part had begun.
  MessageLayout PrepareMessageText();
  bool WriteMessageText(const MessageLayout& layout, ContentSink& sink);
  // The paths of the attachments the last rendering left out because their
  // files could not be read (missing, shrunk, or held open by another
  // process), in the order they were added.
  const std::vector<std::string>& GetOmittedAttachments() const { return omittedAttachments_; }

 private:
  void WriteBodyPart(const CMailBodyPart& part, const std::string& boundary, std::string& text);
  bool WriteAttachment(const CMailAttachment& attachment, const std::string& boundary,
                       std::string& text, ContentSink& sink);

  CMailAddress sender_;
  std::vector<CMailAddress> to_;
  std::string subject_;
  std::vector<CMailBodyPart> bodyParts_;
  std::vector<CMailAddress> cc_;
  std::vector<CMailAddress> bcc_;
  std::vector<CMailAttachment> attachments_;
  std::vector<std::string> omittedAttachments_;
  CHeaderList headers_;
  MailDateTime creationTime_;
  MultipartKind multipartKind_ = kMultipartAutomatic;
  std::string messageId_;
  int zoneOffset_ = 0;
};
