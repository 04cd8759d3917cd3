#include "mail/send_mail_command.h"

#include <string>

#include "common/strformat.h"
#include "common/strings.h"
#include "mail/base64_codec.h"
#include "mail/smtp.h"

namespace {

constexpr const char kTextCharset[] = "iso-8859-1";

std::string FirstLine(const std::string& text) { return text.substr(0, text.find_first_of("\r\n")); }

// A server's text fit to show: control bytes (a prompt's trailing NUL) go.
std::string PrintableText(const std::string& text) {
  std::string shown;
  for (char c : text) {
    if (static_cast<unsigned char>(c) >= 0x20) shown.push_back(c);
  }
  return shown;
}

// A CSmtp that keeps the last failure with its step, and the first refused
// login, which is what the user can mend when the server then insists on
// one at MAIL FROM.
class SendMailSmtp : public CSmtp {
 public:
  SendMailStep failedStep = SendMailStep::kNone;
  int failedCode = 0;
  std::string failedReply;  // empty when no reply came
  bool loginRefused = false;
  int loginCode = 0;
  std::string loginReply;

 protected:
  int OnRejected(int code, const std::string& reply) override {
    NoteLoginFailure(code, reply);
    return 0;
  }

  int OnFailure(int code, const std::string& reply) override {
    // A prompt the client could not answer ends the login as a refusal does.
    NoteLoginFailure(code, reply);
    failedStep = Step();
    failedCode = code;
    failedReply = code == -1 ? std::string() : reply;
    return 0;
  }

 private:
  void NoteLoginFailure(int code, const std::string& reply) {
    if (Step() != SmtpStep::kLogin || loginRefused || code == -1) return;
    loginRefused = true;
    loginCode = code;
    loginReply = reply;
  }
};

SendMailResult Failure(SendMailStep step, int code, const std::string& reply, const std::string& server) {
  SendMailResult result;
  result.failedStep = step;
  result.replyCode = code;
  result.reply = reply;
  result.server = server;
  return result;
}

}  // namespace

bool HasRecipientAndSender(const SendMailFields& fields) {
  return !fields.to.empty() && !fields.from.empty();
}

void BuildSendMailMessage(const SendMailFields& fields, CMailMessage& message) {
  message.SetSender(CMailAddress(fields.from));
  message.AddRecipient(CMailAddress(fields.to));
  message.SetSubject(fields.subject);
  if (!fields.message.empty()) {
    message.AddBodyPart(CMailBodyPart(fields.message, "text/plain", kTextCharset, kEncodingAutomatic));
  }
  // Always one attachment, even without a path: it counts for the shape of
  // the message although nothing of it is written.
  // Its type comes from the file name when the message is rendered.
  message.AddAttachment(CMailAttachment(fields.attachment, std::string(), false, std::string(),
                                        kTextCharset, kEncodingAutomatic));
}

SendMailResult SendMail(const SendMailFields& fields, int replyTimeoutSeconds) {
  const std::string& server = fields.serverAddress;
  if (!HasRecipientAndSender(fields)) return Failure(SendMailStep::kMissingAddress, -1, "", server);
  if (HasLineBreak(fields.to) || HasLineBreak(fields.from)) {
    return Failure(SendMailStep::kInvalidAddress, -1, "", server);
  }

  CMailMessage message;
  BuildSendMailMessage(fields, message);
  SendMailSmtp smtp;
  smtp.replyTimeout = replyTimeoutSeconds;
  smtp.authUser = fields.userId;
  smtp.authPassword = fields.password;
  smtp.security = fields.security;
  smtp.caFile = fields.caFile;

  int code = -1;
  if (smtp.Connect(server)) {
    code = smtp.SendMessage(message);
    // The message is delivered once the server took it; a QUIT that goes
    // wrong changes nothing for the user.
    smtp.Close();
  } else if (smtp.failedStep == SendMailStep::kNone) {
    return Failure(SendMailStep::kConnect, -1, "", server);
  }
  if (code == 0) {
    SendMailResult sent;
    sent.server = server;
    // An empty path is no attachment the user asked for.
    if (!fields.attachment.empty() && !message.GetOmittedAttachments().empty()) {
      sent.omittedAttachment = fields.attachment;
    }
    return sent;
  }
  // A server that insists on a login says so at MAIL FROM; the cause the
  // user can mend is the refused login before it.
  if (smtp.loginRefused && smtp.failedStep == SendMailStep::kSender && smtp.failedCode == 530) {
    return Failure(SendMailStep::kLogin, smtp.loginCode, smtp.loginReply, server);
  }
  if (smtp.failedStep == SendMailStep::kNone) return Failure(SendMailStep::kSender, code, "", server);
  SendMailResult failure = Failure(smtp.failedStep, smtp.failedCode, smtp.failedReply, server);
  if (smtp.failedStep == SendMailStep::kTls && smtp.failedCode == -1) failure.tlsError = smtp.TlsError();
  return failure;
}

const char* SendMailStepName(SendMailStep step) {
  switch (step) {
    case SendMailStep::kNone: return "nothing";
    case SendMailStep::kMissingAddress: return "the addresses";
    case SendMailStep::kInvalidAddress: return "the addresses";
    case SendMailStep::kConnect: return "the connection";
    case SendMailStep::kGreeting: return "the server's greeting";
    case SendMailStep::kHello: return "the greeting (EHLO/HELO)";
    case SendMailStep::kTls: return "the secure connection (TLS)";
    case SendMailStep::kLogin: return "the login (AUTH LOGIN)";
    case SendMailStep::kSender: return "the sender (MAIL FROM)";
    case SendMailStep::kRecipient: return "the recipient (RCPT TO)";
    case SendMailStep::kData: return "the start of the message (DATA)";
    case SendMailStep::kMessage: return "the message transfer";
    case SendMailStep::kQuit: return "the end of the session (QUIT)";
  }
  return "an unknown step";
}

std::string DescribeSendMailResult(const SendMailResult& result) {
  switch (result.failedStep) {
    case SendMailStep::kNone:
      if (result.AttachmentOmitted()) {
        return StrFormat(
            "The mail was sent through %s, but without its attachment: \"%s\" could not be read.",
            result.server.c_str(), result.omittedAttachment.c_str());
      }
      return StrFormat("The mail was sent through %s.", result.server.c_str());
    case SendMailStep::kMissingAddress:
      return "Both Recipient and Sender are required.";
    case SendMailStep::kInvalidAddress:
      return "The mail was not sent: an address holds a line break.";
    case SendMailStep::kConnect:
      if (result.server.empty()) return "The mail was not sent: no mail server address is set.";
      return StrFormat("The mail was not sent: the mail server \"%s\" could not be reached.",
                       result.server.c_str());
    default:
      break;
  }
  if (!result.tlsError.empty()) {
    return StrFormat("The mail was not sent: the secure connection (TLS) with %s failed: %s.",
                     result.server.c_str(), result.tlsError.c_str());
  }
  if (result.failedStep == SendMailStep::kLogin && result.replyCode == 334) {
    CBase64Codec codec;
    const std::string prompt(codec.Decode(result.reply.size() > 4 ? result.reply.substr(4) : ""));
    return StrFormat(
        "The mail was not sent: the login (AUTH LOGIN) failed: %s asked for \"%s\", which is "
        "neither the user name nor the password.",
        result.server.c_str(), PrintableText(prompt).c_str());
  }
  if (result.replyCode == -1) {
    return StrFormat(
        "The mail was not sent: %s failed without a reply from %s (connection lost or timed out).",
        SendMailStepName(result.failedStep), result.server.c_str());
  }
  return StrFormat("The mail was not sent: %s failed with reply code %d from %s: %s",
                   SendMailStepName(result.failedStep), result.replyCode, result.server.c_str(),
                   FirstLine(result.reply).c_str());
}
