#pragma once
// Mailing a typed text and one file, normally the joined diagnostic log,
// through the user's mail server: the message the Send Mail dialog builds
// from its fields, its delivery with CSmtp, and an outcome that says which
// step failed and what the server answered. No window and no log here, so
// the dialog and the command-line tool send the same way.
#include <string>

#include "mail/mail_message.h"
#include "mail/smtp.h"

// The nine fields of the Send Mail dialog, in its order.
struct SendMailFields {
  std::string to;  // one RCPT TO with the whole text, never split at commas
  std::string subject;
  std::string message;  // no text part when empty
  std::string from;
  std::string cc;  // shown disabled in the dialog and never used
  std::string attachment;  // a path; an unreadable file is left out of the mail
                           // and named in SendMailResult::omittedAttachment
  std::string serverAddress;  // host or dotted address, optionally ":port"
  std::string password;
  std::string userId;  // empty: no login
  // Not in the dialog: from the settings store's "SMTP" key.
  SmtpSecurity security = SmtpSecurity::kTlsWhenOffered;
  std::string caFile;  // a CA certificate file trusted beside the system's
};

// Where a send stopped; kNone when the server accepted the message.
using SendMailStep = SmtpStep;

struct SendMailResult {
  SendMailStep failedStep = SendMailStep::kNone;
  // The server's reply code at the failed step; -1 when there was no reply
  // (connection refused, lost or timed out) or the failure was ours.
  int replyCode = 0;
  std::string reply;   // the server's reply text at that step, when there was one
  std::string server;  // the address that was tried
  // The attachment's path when the mail went out without it because the
  // file could not be read; empty when it was sent or none was given.
  std::string omittedAttachment;
  // Why TLS could not be used, when that stopped the send without a reply.
  std::string tlsError;

  bool Sent() const { return failedStep == SendMailStep::kNone; }
  bool AttachmentOmitted() const { return !omittedAttachment.empty(); }
};

// Both addresses are needed before anything is sent.
bool HasRecipientAndSender(const SendMailFields& fields);

// Fills an empty message the way Send Mail does: sender and one recipient
// without display names, the subject, a text/plain part when the message
// text is not empty, and always the attachment.
void BuildSendMailMessage(const SendMailFields& fields, CMailMessage& message);

// Builds the message and delivers it through serverAddress with the login
// from the fields. Blocks the caller for the whole SMTP exchange (each
// reply, connect and send is bounded by replyTimeoutSeconds).
SendMailResult SendMail(const SendMailFields& fields, int replyTimeoutSeconds = 30);

// A short name of the step for people ("the login (AUTH LOGIN)").
const char* SendMailStepName(SendMailStep step);
// One sentence for the user: sent (and whether the attachment had to be
// left out), or the step that failed with the server's reply code and text.
std::string DescribeSendMailResult(const SendMailResult& result);
