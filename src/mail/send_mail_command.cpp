#include "mail/send_mail_command.h"

#include <string_view>
#include <vector>

#include "common/strformat.h"
#include "common/strings.h"
#include "mail/smtp.h"

namespace {

constexpr const char kTextCharset[] = "iso-8859-1";

bool StartsWith(const char* text, std::string_view prefix) {
  return std::string_view(text).substr(0, prefix.size()) == prefix;
}

std::string FirstLine(const std::string& text) { return text.substr(0, text.find_first_of("\r\n")); }

// A CSmtp that follows the exchange through its hooks, so that a failure
// can be put down to the step in which it happened.
class StepTrackingSmtp : public CSmtp {
 public:
  explicit StepTrackingSmtp(size_t recipientCount) : recipientCount_(recipientCount) {}

  // The last failure reported, and the first refused login.
  SendMailStep failedStep = SendMailStep::kNone;
  int failedCode = 0;
  std::string failedReply;
  bool loginRefused = false;
  int loginCode = 0;
  std::string loginReply;

 protected:
  void OnReply(const char* command, int code, const std::string& reply) override {
    answered_ = Classify(command);
    answeredCode_ = code;
    if (answered_ == SendMailStep::kRecipient) ++recipientReplies_;
    replies_.push_back({answered_, code, reply});
  }

  int OnRejected(int code, const std::string& reply) override {
    if (answered_ == SendMailStep::kLogin && !loginRefused) {
      loginRefused = true;
      loginCode = code;
      loginReply = reply;
    }
    return 0;
  }

  int OnFailure(int code, const std::string&) override {
    failedCode = code;
    if (code == -1) {
      // The reply never came: the failure belongs to the step under way.
      failedStep = StepUnderWay();
      failedReply.clear();
      return 0;
    }
    // Mostly the code of the reply just read; a 530 at MAIL FROM is
    // reported only after the login it led to, so look for the reply that
    // carried the code.
    for (auto reply = replies_.rbegin(); reply != replies_.rend(); ++reply) {
      if (reply->code == code) {
        failedStep = reply->step;
        failedReply = reply->text;
        return 0;
      }
    }
    failedStep = answered_;
    failedReply.clear();
    return 0;
  }

 private:
  SendMailStep Classify(const char* command) const {
    if (command == nullptr) return SendMailStep::kGreeting;
    if (StartsWith(command, "EHLO ") || StartsWith(command, "HELO ")) return SendMailStep::kHello;
    if (StartsWith(command, "AUTH LOGIN")) return SendMailStep::kLogin;
    if (StartsWith(command, "MAIL FROM:")) return SendMailStep::kSender;
    if (StartsWith(command, "RCPT TO:")) return SendMailStep::kRecipient;
    if (std::string_view(command) == "DATA\r\n") return SendMailStep::kData;
    if (std::string_view(command) == "QUIT\r\n") return SendMailStep::kQuit;
    // The text after DATA is the message; any other is a login answer.
    return answered_ == SendMailStep::kData ? SendMailStep::kMessage : SendMailStep::kLogin;
  }

  // The step whose reply was awaited next, from the last reply read and the
  // order in which CSmtp goes through a transaction.
  SendMailStep StepUnderWay() const {
    const bool loginNext = !authUser.empty();
    switch (answered_) {
      case SendMailStep::kNone: return SendMailStep::kGreeting;
      case SendMailStep::kGreeting: return SendMailStep::kHello;
      case SendMailStep::kHello:
        if (answeredCode_ != 250) return SendMailStep::kHello;  // HELO after a refused EHLO
        return IsEsmtp() && loginNext ? SendMailStep::kLogin : SendMailStep::kSender;
      case SendMailStep::kLogin:
        return answeredCode_ == 334 ? SendMailStep::kLogin : SendMailStep::kSender;
      case SendMailStep::kSender:
        if (answeredCode_ == 530) return loginNext ? SendMailStep::kLogin : SendMailStep::kSender;
        return SendMailStep::kRecipient;
      case SendMailStep::kRecipient:
        return recipientReplies_ < recipientCount_ ? SendMailStep::kRecipient : SendMailStep::kData;
      case SendMailStep::kData: return SendMailStep::kMessage;
      default: return SendMailStep::kQuit;
    }
  }

  struct Reply {
    SendMailStep step;
    int code;
    std::string text;
  };

  size_t recipientCount_;
  std::vector<Reply> replies_;
  size_t recipientReplies_ = 0;
  SendMailStep answered_ = SendMailStep::kNone;
  int answeredCode_ = 0;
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
  StepTrackingSmtp smtp(message.GetToList().size());
  smtp.replyTimeout = replyTimeoutSeconds;
  smtp.authUser = fields.userId;
  smtp.authPassword = fields.password;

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
  return Failure(smtp.failedStep, smtp.failedCode, smtp.failedReply, server);
}

const char* SendMailStepName(SendMailStep step) {
  switch (step) {
    case SendMailStep::kNone: return "nothing";
    case SendMailStep::kMissingAddress: return "the addresses";
    case SendMailStep::kInvalidAddress: return "the addresses";
    case SendMailStep::kConnect: return "the connection";
    case SendMailStep::kGreeting: return "the server's greeting";
    case SendMailStep::kHello: return "the greeting (EHLO/HELO)";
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
  if (result.replyCode == -1) {
    return StrFormat(
        "The mail was not sent: %s failed without a reply from %s (connection lost or timed out).",
        SendMailStepName(result.failedStep), result.server.c_str());
  }
  return StrFormat("The mail was not sent: %s failed with reply code %d from %s: %s",
                   SendMailStepName(result.failedStep), result.replyCode, result.server.c_str(),
                   FirstLine(result.reply).c_str());
}
