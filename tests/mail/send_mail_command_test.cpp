// The Send Mail command's message and delivery against a real SMTP server
// (aiosmtpd with AUTH LOGIN); what arrived is read with a real MIME parser.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "mail/content_type.h"
#include "mail/send_mail_command.h"
#include "mail_reader.h"
#include "platform/errors.h"
#include "platform/file.h"
#include "platform/registry.h"
#include "registry_sandbox.h"
#include "scripted_smtp_peer.h"
#include "server_process.h"
#include "smtp_server.h"
#include "temp_dir.h"

namespace {

const std::string kUser = "site";
const std::string kPassword = "secret";
const std::string kLogText =
    "06/05/2007 09:05:03 Trellane started.\r\n"
    "06/05/2007 09:15:03 Diag: UploadData() succeeded\r\n"
    ".a line that starts with a period\r\n";

// The message as it would be with the Date of the example and its
// boundary: both come from the clock.
std::string WithFixedDateAndBoundary(std::string text) {
  // Both values come from the clock, so the expected text can only be written with fixed ones.
  // "\r\nDate: " is 8 characters, so date + 8 is where the value starts and end - date - 8 is its
  // length. The search for end starts at date + 2 to step over the line end in front of Date.
  const size_t date = text.find("\r\nDate: ");
  if (date != std::string::npos) {
    const size_t end = text.find("\r\n", date + 2);
    text.replace(date + 8, end - date - 8, "(now)");
  }
  const std::string stem = "CSmtpMsgPart123X456_000_";
  // Each occurrence of the stem (in the Content-Type header and in every delimiter line) has the 8
  // characters after it replaced. Searching on from at + 1 finds the next occurrence.
  for (size_t at = text.find(stem); at != std::string::npos; at = text.find(stem, at + 1)) {
    text.replace(at + stem.size(), 8, "0012AB34");
  }
  return text;
}

class SendMailTest : public testing::Test {
 protected:
  // Answers MAIL FROM with 530 until the client has logged in; refuses
  // recipients whose address starts with "refused".
  static SmtpServer& Server() { return SharedSmtpServer(kUser, kPassword); }

  // The server is shared by every test of the suite, so mails that arrived before this test are
  // counted here and skipped by Arrived.
  void SetUp() override { before_ = Server().Received().size(); }

  std::vector<ReceivedMail> Arrived() const {
    std::vector<ReceivedMail> all = Server().Received();
    return std::vector<ReceivedMail>(all.begin() + static_cast<long>(before_), all.end());
  }

  SendMailFields Fields() const {
    SendMailFields fields;
    fields.to = "support@vendor.example";
    fields.from = "site@dealer.example";
    fields.subject = "Diagnostic log";
    fields.message = "The log of site 1234.";
    fields.attachment = dir_.File("Diagnostic.log");
    fields.serverAddress = Server().Address();
    fields.userId = kUser;
    fields.password = kPassword;
    // The attachment is written anew on each call, so every test starts from the same log text.
    WriteFileText(fields.attachment, kLogText);
    return fields;
  }

  RegistrySandbox registry_;  // no HKEY_CLASSES_ROOT entries unless a test adds them
  TempDir dir_;
  size_t before_ = 0;
};


TEST_F(SendMailTest, DeliversTheTextAndTheLogAsTheUserTypedThem) {
  const SendMailFields fields = Fields();
  const SendMailResult result = SendMail(fields);
  ASSERT_TRUE(result.Sent()) << DescribeSendMailResult(result);
  EXPECT_EQ(DescribeSendMailResult(result), "The mail was sent through " + fields.serverAddress + ".");

  const std::vector<ReceivedMail> mails = Arrived();
  ASSERT_EQ(mails.size(), 1u);
  EXPECT_EQ(mails[0].login, kUser);
  EXPECT_EQ(mails[0].mailFrom, fields.from);
  EXPECT_EQ(mails[0].recipients, std::vector<std::string>{fields.to});
  // Date and boundary are pinned by WithFixedDateAndBoundary before the comparison, so this fixed
  // boundary matches the one sent.
  const std::string b = "CSmtpMsgPart123X456_000_0012AB34";
  const std::string expected =
      "From: <site@dealer.example>\r\n"
      "To: <support@vendor.example>\r\n"
      "Cc: \r\n"
      "Subject: Diagnostic log\r\n"
      "Date: (now)\r\n"
      "Importance: Normal\r\n"
      "X-Mailer: Trellane\r\n"
      "X-MSMail-Priority: Normal\r\n"
      "X-Priority: 3 (Normal)\r\n"
      "MIME-Version: 1.0\r\n"
      "Content-Type: multipart/mixed;\r\n\tboundary=\"" + b + "\"\r\n"
      "\r\n"
      "This is a multipart message in MIME format\r\n"
      "\r\n--" + b + "\r\n"
      "Content-Type: text/plain;\r\n\tcharset=\"iso-8859-1\"\r\n"
      "Content-Transfer-Encoding: 7bit\r\n"
      "\r\n"
      "The log of site 1234."
      "\r\n--" + b + "\r\n"
      "Content-Type: text/plain;\r\n\tcharset=\"iso-8859-1\";\r\n\tname=\"Diagnostic.log\"\r\n"
      "Content-Transfer-Encoding: 7bit\r\n"
      "Content-Disposition: attachment;\r\n\tfilename=\"Diagnostic.log\"\r\n"
      "\r\n" + kLogText +
      "\r\n--" + b + "--\r\n";
  // The rendered text ends with a line end, so the end of DATA adds nothing.
  EXPECT_EQ(WithFixedDateAndBoundary(mails[0].content), expected);

  // The stored file is also read by the MIME parser. It must find no defects and must return the
  // text and the log unchanged, including the line that starts with a period, which SMTP transfer
  // doubles on the way and the server removes again.
  const ReadMail mail = ReadMailFile(mails[0].path);
  ASSERT_TRUE(mail.parsed) << mail.errors;
  EXPECT_EQ(mail["defects"], "0");
  EXPECT_EQ(mail["structure"], "multipart/mixed(text/plain,text/plain)");
  EXPECT_EQ(mail["part.1.filename"], "Diagnostic.log");
  ASSERT_EQ(mail.payloads.size(), 2u);
  EXPECT_EQ(mail.payloads[0], fields.message);
  EXPECT_EQ(mail.payloads[1], kLogText);
}

TEST_F(SendMailTest, WithoutTextOrAttachmentTheMailIsItsHeaderFields) {
  SendMailFields fields = Fields();
  fields.message.clear();
  fields.attachment.clear();
  ASSERT_TRUE(SendMail(fields).Sent());
  const std::vector<ReceivedMail> mails = Arrived();
  ASSERT_EQ(mails.size(), 1u);
  const std::string& content = mails[0].content;
  EXPECT_EQ(content.find("Content-Type"), std::string::npos) << content;
  // 21 is the length of "\r\nMIME-Version: 1.0\r\n", so the header block is the last thing in the
  // mail.
  EXPECT_EQ(content.substr(content.size() - 21), "\r\nMIME-Version: 1.0\r\n") << content;
}

TEST_F(SendMailTest, WithoutTextTheLogArrivesByteForByte) {
  // A single-part mail whose body is the log itself, ending in a line end.
  SendMailFields fields = Fields();
  fields.message.clear();
  ASSERT_TRUE(SendMail(fields).Sent());
  const std::vector<ReceivedMail> mails = Arrived();
  ASSERT_EQ(mails.size(), 1u);
  const std::string& content = mails[0].content;
  // The 4 extra characters are the blank line between header and body, so the body is exactly the
  // log.
  EXPECT_EQ(content.substr(content.size() - kLogText.size() - 4), "\r\n\r\n" + kLogText);
  const ReadMail mail = ReadMailFile(mails[0].path);
  ASSERT_TRUE(mail.parsed) << mail.errors;
  ASSERT_EQ(mail.payloads.size(), 1u);
  EXPECT_EQ(mail.payloads[0], kLogText);
}

TEST_F(SendMailTest, AnUnreadableAttachmentLeavesTheTextInAMixedMessage) {
  SendMailFields fields = Fields();
  // This path is never created, so the attachment cannot be read and only the text part remains.
  fields.attachment = dir_.File("missing.log");
  ASSERT_TRUE(SendMail(fields).Sent());
  const std::vector<ReceivedMail> mails = Arrived();
  ASSERT_EQ(mails.size(), 1u);
  const ReadMail mail = ReadMailFile(mails[0].path);
  ASSERT_TRUE(mail.parsed) << mail.errors;
  // With no attachment the message is still multipart/mixed, holding only the text part.
  EXPECT_EQ(mail["structure"], "multipart/mixed(text/plain)");
  EXPECT_EQ(mail.payloads, std::vector<std::string>{fields.message});
}

TEST_F(SendMailTest, AnAttachmentHeldByAnotherOpenIsLeftOutAndSaidSo) {
  SendMailFields fields = Fields();
  platform::File holder;
  // The exclusive open keeps the file unreadable to SendMail while holder stays open, and the
  // result must report it in omittedAttachment.
  ASSERT_TRUE(holder.Open(fields.attachment, platform::File::Access::kRead,
                          platform::File::Disposition::kOpenExisting,
                          platform::File::Share::kExclusive));
  const SendMailResult result = SendMail(fields);
  ASSERT_TRUE(result.Sent()) << DescribeSendMailResult(result);
  EXPECT_EQ(result.omittedAttachment, fields.attachment);
  EXPECT_EQ(DescribeSendMailResult(result),
            "The mail was sent through " + fields.serverAddress +
                ", but without its attachment: \"" + fields.attachment + "\" could not be read.");

  const std::vector<ReceivedMail> mails = Arrived();
  ASSERT_EQ(mails.size(), 1u);
  const ReadMail mail = ReadMailFile(mails[0].path);
  ASSERT_TRUE(mail.parsed) << mail.errors;
  EXPECT_EQ(mail["structure"], "multipart/mixed(text/plain)");
  EXPECT_EQ(mail.payloads, std::vector<std::string>{fields.message});

  // Once the other open is gone the same fields send the file, and without
  // any path there is nothing to leave out.
  holder.Close();
  EXPECT_FALSE(SendMail(fields).AttachmentOmitted());
  fields.attachment.clear();
  EXPECT_FALSE(SendMail(fields).AttachmentOmitted());
}

TEST_F(SendMailTest, SeveralAddressesInToTravelAsOneRecipient) {
  // userId is cleared below, so the script has no AUTH step. After DATA the peer reads the whole
  // message (readMessage is the fourth field) before it answers 250.
  ScriptedSmtpPeer peer({{"", {"220 peer ready\r\n"}},
                         {"EHLO ", {"250 peer\r\n"}},
                         {"MAIL FROM:", {"250 ok\r\n"}},
                         {"RCPT TO:", {"250 ok\r\n"}},
                         {"DATA", {"354 go on\r\n"}},
                         {"", {"250 taken\r\n"}, 0, true},
                         {"QUIT", {"221 bye\r\n"}}});
  SendMailFields fields = Fields();
  fields.to = "first@vendor.example, second@vendor.example";
  fields.userId.clear();
  fields.serverAddress = peer.Address();
  const SendMailResult result = SendMail(fields);
  EXPECT_TRUE(result.Sent()) << DescribeSendMailResult(result);
  int recipients = 0;
  // rfind at position 0 is a prefix test. A single RCPT TO line means the comma-separated list
  // goes out as one address.
  for (const std::string& line : peer.Lines()) recipients += line.rfind("RCPT TO:", 0) == 0;
  EXPECT_EQ(recipients, 1);
  // The index is 2 because the peer records EHLO, MAIL FROM and then RCPT TO; the greeting step
  // reads nothing.
  EXPECT_EQ(peer.Lines().at(2), "RCPT TO: <first@vendor.example, second@vendor.example>");
  EXPECT_EQ(peer.Mismatch(), "");
}

struct FailureCase {
  const char* name;
  void (*change)(SendMailFields& fields);
  SendMailStep step;
  int code;
  const char* description;  // a part of what the user is told
};

TEST_F(SendMailTest, AFailedSendNamesTheStepAndTheServersReplyCode) {
  // Each case changes one field of the working setup, so the reported step and code come from that
  // change alone, and -1 marks a failure without a server reply. "server down" uses a loopback
  // port from FreeLoopbackPort where nothing listens. "line break" appends a second RCPT TO
  // command to the recipient and must be reported as kInvalidAddress.
  const FailureCase cases[] = {
      {"wrong password", [](SendMailFields& f) { f.password = "wrong"; }, SendMailStep::kLogin, 535,
       "the login (AUTH LOGIN) failed with reply code 535"},
      {"no login", [](SendMailFields& f) { f.userId.clear(); }, SendMailStep::kSender, 530,
       "the sender (MAIL FROM) failed with reply code 530"},
      {"refused recipient", [](SendMailFields& f) { f.to = "refused@vendor.example"; },
       SendMailStep::kRecipient, 550, "the recipient (RCPT TO) failed with reply code 550"},
      {"server down",
       [](SendMailFields& f) { f.serverAddress = "127.0.0.1:" + std::to_string(FreeLoopbackPort()); },
       SendMailStep::kConnect, -1, "could not be reached"},
      {"no server", [](SendMailFields& f) { f.serverAddress.clear(); }, SendMailStep::kConnect, -1,
       "no mail server address is set"},
      {"no recipient", [](SendMailFields& f) { f.to.clear(); }, SendMailStep::kMissingAddress, -1,
       "Both Recipient and Sender are required."},
      {"no sender", [](SendMailFields& f) { f.from.clear(); }, SendMailStep::kMissingAddress, -1,
       "Both Recipient and Sender are required."},
      {"line break", [](SendMailFields& f) { f.to += "\r\nRCPT TO: <x@y>"; },
       SendMailStep::kInvalidAddress, -1, "line break"},
  };
  for (const FailureCase& c : cases) {
    SendMailFields fields = Fields();
    c.change(fields);
    const SendMailResult result = SendMail(fields);
    EXPECT_EQ(result.failedStep, c.step) << c.name;
    EXPECT_EQ(result.replyCode, c.code) << c.name;
    const std::string text = DescribeSendMailResult(result);
    EXPECT_NE(text.find(c.description), std::string::npos) << c.name << ": " << text;
  }
  // No failing case may deliver anything, not even the ones that got past the login.
  EXPECT_TRUE(Arrived().empty());
}

TEST_F(SendMailTest, AConnectionLostDuringTheMessageIsPutDownToTheTransfer) {
  // The fifth field, close, ends the connection right after the 354, so the client loses it while
  // sending the message.
  ScriptedSmtpPeer peer({{"", {"220 peer ready\r\n"}},
                         {"EHLO ", {"250 peer\r\n"}},
                         {"MAIL FROM:", {"250 ok\r\n"}},
                         {"RCPT TO:", {"250 ok\r\n"}},
                         {"DATA", {"354 go on\r\n"}, 0, false, true}});
  SendMailFields fields = Fields();
  fields.userId.clear();
  fields.serverAddress = peer.Address();
  const SendMailResult result = SendMail(fields);
  // With no reply to report, the code is -1 and the failure is put on the message step.
  EXPECT_EQ(result.failedStep, SendMailStep::kMessage);
  EXPECT_EQ(result.replyCode, -1);
  EXPECT_NE(DescribeSendMailResult(result).find("the message transfer failed without a reply"),
            std::string::npos)
      << DescribeSendMailResult(result);
  EXPECT_EQ(peer.Mismatch(), "");
}

TEST_F(SendMailTest, APromptTheClientCannotAnswerIsPutDownToTheLogin) {
  // The server insists on a login, so MAIL FROM is refused after the
  // cancelled one; the login is what the user can look into.
  const PeerStep oddLogin{"AUTH LOGIN", {"334 TG9naW46\r\n"}};
  const PeerStep cancelled{"*", {"501 5.7.0 Auth aborted\r\n"}};
  // After the 530 to MAIL FROM the client tries the login once more and cancels again. The code
  // reported is the prompt's 334, not the later 501 or 530.
  ScriptedSmtpPeer peer({{"", {"220 peer ready\r\n"}},
                         {"EHLO ", {"250 peer\r\n"}},
                         oddLogin, cancelled,
                         {"MAIL FROM:", {"530 5.7.0 Authentication required\r\n"}},
                         oddLogin, cancelled});
  SendMailFields fields = Fields();
  fields.serverAddress = peer.Address();
  const SendMailResult result = SendMail(fields);
  EXPECT_EQ(result.failedStep, SendMailStep::kLogin);
  EXPECT_EQ(result.replyCode, 334);
  EXPECT_EQ(DescribeSendMailResult(result),
            "The mail was not sent: the login (AUTH LOGIN) failed: " + peer.Address() +
                " asked for \"Login:\", which is neither the user name nor the password.");
  // An empty mismatch shows the client's lines started with exactly these commands, in this order.
  EXPECT_EQ(peer.Mismatch(), "");
}

TEST(SendMailLogType, TheLogIsPlainTextUnlessTheRegistrySaysOtherwise) {
  // The sandbox has no .log entry, so the built-in type applies. The match ignores case, and only
  // the last extension counts ("old.log.gz" is .gz).
  RegistrySandbox registry;
  EXPECT_EQ(ContentTypeForFileName("Diagnostic.log"), "text/plain");
  EXPECT_EQ(ContentTypeForFileName("DIAGNOSTIC.LOG"), "text/plain");
  // Anything else goes to the system lists as before.
  EXPECT_EQ(ContentTypeForFileName("report.xml"), SystemContentType(".xml"));
  EXPECT_EQ(ContentTypeForFileName("old.log.gz"), SystemContentType(".gz"));
  // A name with no extension, or an empty name, falls back to kDefaultContentType.
  EXPECT_EQ(ContentTypeForFileName("log"), kDefaultContentType);
  EXPECT_EQ(ContentTypeForFileName(""), kDefaultContentType);

  platform::RegistryKey key;
  // Once the registry names a type for .log, it overrides the built-in text/plain, both in the
  // lookup and in the Content-Type of the built message.
  ASSERT_EQ(key.Create(platform::Hive::kClassesRoot, ".log"), platform::kErrSuccess);
  ASSERT_EQ(key.SetString("Content Type", "text/x-site-log"), platform::kErrSuccess);
  EXPECT_EQ(ContentTypeForFileName("Diagnostic.log"), "text/x-site-log");
  CMailMessage message;
  SendMailFields fields;
  fields.to = "a@b.example";
  fields.from = "c@d.example";
  TempDir dir;
  fields.attachment = dir.File("Diagnostic.log");
  WriteFileText(fields.attachment, "log\r\n");
  BuildSendMailMessage(fields, message);
  std::string text;
  message.BuildMessageText(text);
  EXPECT_NE(text.find("Content-Type: text/x-site-log;"), std::string::npos) << text;
}

}  // namespace
