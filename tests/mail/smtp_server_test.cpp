// CSmtp against a real SMTP server (aiosmtpd) with AUTH LOGIN; what the
// server received is read back with a real MIME parser.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "mail/smtp.h"
#include "mail_reader.h"
#include "platform/errors.h"
#include "platform/registry.h"
#include "recording_smtp.h"
#include "registry_sandbox.h"
#include "smtp_server.h"
#include "temp_dir.h"

namespace {

const std::string kUser = "site";
const std::string kPassword = "secret";
// Registered with the locked server only. The 250- and 230-character credentials show that long
// values are sent in full.
const std::string kLongUser = std::string(250, 'u');
const std::string kLongPassword = std::string(230, 'p');

// True when each command starts with the expected text at the same place.
::testing::AssertionResult CommandsAre(const std::vector<std::string>& commands,
                                       const std::vector<std::string>& prefixes) {
  // A list of a different length fails at once. Otherwise each command is compared with its prefix
  // only, so hosts and addresses after the prefix do not matter.
  bool same = commands.size() == prefixes.size();
  for (size_t i = 0; same && i < commands.size(); ++i) {
    same = commands[i].compare(0, prefixes[i].size(), prefixes[i]) == 0;
  }
  if (same) return ::testing::AssertionSuccess();
  std::string seen;
  for (const std::string& c : commands) seen += "\n  " + c;
  // On failure the whole command list is printed, one command per line.
  return ::testing::AssertionFailure() << "commands were:" << seen;
}

// The servers are shared by the tests of this suite and started on first
// use; each test looks only at the mails it sent itself.
class SmtpServerTest : public testing::Test {
 protected:
  // Deleting a server stops it. The pointers are reset so that Open and Locked would start new
  // ones.
  static void TearDownTestSuite() {
    delete open_;
    delete locked_;
    open_ = locked_ = nullptr;
  }

  // Lets anyone send without a login.
  static SmtpServer& Open() {
    // Started on first use and kept for the rest of the suite. The account is known to the server
    // but never required.
    if (!open_) {
      open_ = new SmtpServer;
      EXPECT_TRUE(open_->Start({{kUser, kPassword}}, false));
    }
    return *open_;
  }
  // Answers MAIL FROM with 530 until the client has logged in.
  static SmtpServer& Locked() {
    if (!locked_) {
      locked_ = new SmtpServer;
      // Both the short and the long account may log in here.
      EXPECT_TRUE(locked_->Start({{kUser, kPassword}, {kLongUser, kLongPassword}}, true));
    }
    return *locked_;
  }

  // Registers text/plain as the Content Type for .log in the sandboxed registry. The
  // diagnostic-log test expects its .log attachment to arrive as text/plain.
  void SetUp() override {
    platform::RegistryKey key;
    ASSERT_EQ(key.Create(platform::Hive::kClassesRoot, ".log"), platform::kErrSuccess);
    ASSERT_EQ(key.SetString("Content Type", "text/plain"), platform::kErrSuccess);
  }

  CMailMessage Message(const std::string& to = "support@vendor.example") {
    CMailMessage message;
    message.SetSender(CMailAddress("agent@site.example"));
    message.AddRecipient(CMailAddress(to));
    message.SetSubject("Test");
    message.AddBodyPart(CMailBodyPart("Hello.", "text/plain", "iso-8859-1"));
    return message;
  }

  // The mails a server received while the test ran.
  static std::vector<ReceivedMail> NewMails(const SmtpServer& server, size_t before) {
    std::vector<ReceivedMail> all = server.Received();
    // Relies on Received returning mails in arrival order, as smtp_server.h says. The count is
    // converted to a signed type for the iterator arithmetic.
    return std::vector<ReceivedMail>(all.begin() + static_cast<long>(before), all.end());
  }

  static SmtpServer* open_;
  static SmtpServer* locked_;
  // As a member it exists before SetUp writes the .log key, and it lasts until the test ends.
  RegistrySandbox registry_;
  TempDir dir_;
};

SmtpServer* SmtpServerTest::open_ = nullptr;
SmtpServer* SmtpServerTest::locked_ = nullptr;

TEST_F(SmtpServerTest, DeliversTheDiagnosticLogWithLogin) {
  // Leading periods, Latin-1 text and a long line all have to arrive intact.
  const std::string log = "[2007-06-05@09:05:00] Trellane started.\r\n"
                          ".hidden line\r\n"
                          "[2007-06-05@09:05:01] Caf\xE9 " + std::string(100, 'x') + "\r\n"
                          "..\r\n";
  WriteFileText(dir_.File("Diagnostic.log"), log);
  CMailMessage message;
  message.SetSender(CMailAddress("agent@site.example"));
  message.AddRecipient(CMailAddress("support@vendor.example"));
  message.SetSubject("Diagnostic log");
  message.AddBodyPart(CMailBodyPart("Log attached.", "text/plain", "iso-8859-1"));
  message.AddAttachment(
      CMailAttachment(dir_.File("Diagnostic.log"), "", false, "", "iso-8859-1"));

  // Counted before connecting, because the locked server is shared with other tests.
  const size_t before = Locked().Received().size();
  RecordingSmtp smtp;
  smtp.authUser = kUser;
  smtp.authPassword = kPassword;
  ASSERT_TRUE(smtp.Connect(Locked().Address()));
  EXPECT_TRUE(smtp.IsEsmtp());
  EXPECT_EQ(smtp.SendMessage(message), 0);
  smtp.Close();
  // <greeting> stands for the server's first reply. The entry after DATA is the whole message,
  // which starts with its From header, and QUIT comes from Close.
  EXPECT_TRUE(CommandsAre(smtp.Commands(),
                          {"<greeting>", "EHLO ", "AUTH LOGIN", "c2l0ZQ==", "c2VjcmV0",
                           "MAIL FROM: <agent@site.example>", "RCPT TO: <support@vendor.example>",
                           "DATA", "From: <agent@site.example>", "QUIT"}));
  EXPECT_TRUE(smtp.failures.empty());

  const std::vector<ReceivedMail> mails = NewMails(Locked(), before);
  ASSERT_EQ(mails.size(), 1u);
  EXPECT_EQ(mails[0].login, kUser);
  EXPECT_EQ(mails[0].mailFrom, "agent@site.example");
  EXPECT_EQ(mails[0].recipients, std::vector<std::string>{"support@vendor.example"});
  const ReadMail mail = ReadMailFile(mails[0].path);
  ASSERT_TRUE(mail.parsed) << mail.errors;
  EXPECT_EQ(mail["defects"], "0");
  // Both parts are text/plain, and the attachment's type matches the Content Type registered in
  // SetUp.
  EXPECT_EQ(mail["structure"], "multipart/mixed(text/plain,text/plain)");
  EXPECT_EQ(mail["header.From"], "<agent@site.example>");
  EXPECT_EQ(mail["header.To"], "<support@vendor.example>");
  EXPECT_EQ(mail["header.Subject"], "Diagnostic log");
  EXPECT_EQ(mail["header.X-Mailer"], "Trellane");
  EXPECT_EQ(mail["part.0.charset"], "iso-8859-1");
  EXPECT_EQ(mail.payloads.at(0), "Log attached.");
  EXPECT_EQ(mail["part.1.filename"], "Diagnostic.log");
  EXPECT_EQ(mail["part.1.charset"], "iso-8859-1");
  // The attachment is sent quoted-printable. It decodes back byte for byte, leading periods
  // included, so any periods doubled for the data phase were removed again.
  EXPECT_EQ(mail["part.1.cte"], "quoted-printable");
  EXPECT_EQ(mail.payloads.at(1), log);
}

TEST_F(SmtpServerTest, RefusedLoginLeavesTheDecisionToMailFrom) {
  const size_t before = Locked().Received().size();
  RecordingSmtp smtp;
  smtp.authUser = kUser;
  smtp.authPassword = "wrong";
  ASSERT_TRUE(smtp.Connect(Locked().Address()));
  CMailMessage message = Message();
  // 530, a login that is refused again (535), and no further tries.
  EXPECT_EQ(smtp.SendMessage(message), 530);
  // The first 535 comes from the login during Connect, the second from the login that the 530 set
  // off.
  EXPECT_EQ(smtp.rejections, (std::vector<int>{535, 535}));
  EXPECT_EQ(smtp.failures, (std::vector<int>{535, 535, 530}));
  // Refusals leave the connection open for another message.
  EXPECT_TRUE(smtp.IsConnected());
  EXPECT_TRUE(NewMails(Locked(), before).empty());
}

TEST_F(SmtpServerTest, ARejectionHookMayStartTheLoginOverWithNewCredentials) {
  const size_t before = Locked().Received().size();
  RecordingSmtp smtp;
  smtp.authUser = kUser;
  smtp.authPassword = "wrong";
  // Returning 1 makes the client start the login again with the password just set. Any code other
  // than 535 is left alone by returning 0.
  smtp.onRejected = [](RecordingSmtp& self, int code) {
    if (code != 535) return 0;
    self.authPassword = kPassword;
    return 1;
  };
  ASSERT_TRUE(smtp.Connect(Locked().Address()));
  CMailMessage message = Message();
  EXPECT_EQ(smtp.SendMessage(message), 0);
  // Only one rejection, so the login with the corrected password succeeded.
  EXPECT_EQ(smtp.rejections, std::vector<int>{535});
  ASSERT_EQ(NewMails(Locked(), before).size(), 1u);
  EXPECT_EQ(NewMails(Locked(), before)[0].login, kUser);
}

TEST_F(SmtpServerTest, LongAddressesAndCredentialsAreSentInFull) {
  // 300 characters before the domain, so the RCPT TO line is far longer than the short addresses
  // used elsewhere.
  const std::string longAddress = std::string(300, 'r') + "@vendor.example";
  const size_t before = Locked().Received().size();
  RecordingSmtp smtp;
  smtp.authUser = kLongUser;
  smtp.authPassword = kLongPassword;
  ASSERT_TRUE(smtp.Connect(Locked().Address()));
  CMailMessage message = Message(longAddress);
  EXPECT_EQ(smtp.SendMessage(message), 0);
  const std::vector<ReceivedMail> mails = NewMails(Locked(), before);
  ASSERT_EQ(mails.size(), 1u);
  EXPECT_EQ(mails[0].login, kLongUser);
  EXPECT_EQ(mails[0].recipients, std::vector<std::string>{longAddress});
  // The To header carries the full address as well, not only the envelope.
  EXPECT_EQ(ReadMailFile(mails[0].path)["header.To"], "<" + longAddress + ">");
}

TEST_F(SmtpServerTest, WithoutAUserNameNoLoginIsTried) {
  const size_t before = Open().Received().size();
  RecordingSmtp smtp;
  ASSERT_TRUE(smtp.Connect(Open().Address()));
  EXPECT_TRUE(smtp.IsEsmtp());
  CMailMessage message = Message();
  EXPECT_EQ(smtp.SendMessage(message), 0);
  // There is no AUTH between EHLO and MAIL FROM. There is no QUIT because Close has not been
  // called when the commands are read.
  EXPECT_TRUE(CommandsAre(smtp.Commands(), {"<greeting>", "EHLO ", "MAIL FROM:", "RCPT TO:",
                                            "DATA", "From:"}));
  ASSERT_EQ(NewMails(Open(), before).size(), 1u);
  // An empty login in the envelope means the server saw no AUTH.
  EXPECT_EQ(NewMails(Open(), before)[0].login, "");
}

TEST_F(SmtpServerTest, HeloClientLogsInOnlyWhenMailFromAsks) {
  RecordingSmtp smtp;
  smtp.useEsmtp = false;
  smtp.authUser = kUser;
  smtp.authPassword = kPassword;
  ASSERT_TRUE(smtp.Connect(Locked().Address()));
  EXPECT_FALSE(smtp.IsEsmtp());
  CMailMessage message = Message();
  // After HELO the server knows no AUTH (500), so the 530 stands.
  EXPECT_EQ(smtp.SendMessage(message), 530);
  // The list ends at AUTH LOGIN. After the 500 the client neither tries the login again nor sends
  // MAIL FROM again.
  EXPECT_TRUE(CommandsAre(smtp.Commands(),
                          {"<greeting>", "HELO ", "MAIL FROM:", "AUTH LOGIN"}));
  // The 500 is recorded as a rejection, while the 530 is the result.
  EXPECT_EQ(smtp.rejections, std::vector<int>{500});
}

TEST_F(SmtpServerTest, EveryRecipientListIsDeliveredAndRefusedOnesAreSkipped) {
  const size_t before = Open().Received().size();
  CMailMessage message = Message("to@vendor.example");
  // smtp_server.h has the server refuse this address with 550. That counts as a rejection and lets
  // the other recipients go ahead.
  message.AddRecipient(CMailAddress("refused-to@vendor.example"));
  message.AddCcRecipient(CMailAddress("cc@vendor.example", "Copy"));
  message.AddBccRecipient(CMailAddress("bcc@vendor.example"));
  RecordingSmtp smtp;
  ASSERT_TRUE(smtp.Connect(Open().Address()));
  EXPECT_EQ(smtp.SendMessage(message), 0);
  EXPECT_EQ(smtp.rejections, std::vector<int>{550});
  const std::vector<ReceivedMail> mails = NewMails(Open(), before);
  ASSERT_EQ(mails.size(), 1u);
  // The envelope follows To, then Cc, then Bcc, and leaves out the refused recipient.
  EXPECT_EQ(mails[0].recipients,
            (std::vector<std::string>{"to@vendor.example", "cc@vendor.example", "bcc@vendor.example"}));
  const ReadMail mail = ReadMailFile(mails[0].path);
  // The Cc header keeps the display name. The Bcc address is in the envelope but appears nowhere
  // in the stored message.
  EXPECT_EQ(mail["addresses.cc"], "Copy|cc@vendor.example");
  EXPECT_EQ(mail["header_names"].find("Bcc"), std::string::npos);
  EXPECT_EQ(mails[0].content.find("bcc@"), std::string::npos);
}

TEST_F(SmtpServerTest, WhenEveryRecipientIsRefusedNoDataIsSent) {
  CMailMessage message = Message("refused-1@vendor.example");
  message.AddRecipient(CMailAddress("refused-2@vendor.example"));
  RecordingSmtp smtp;
  ASSERT_TRUE(smtp.Connect(Open().Address()));
  // With no accepted recipient, the last refusal becomes the result and DATA is never sent.
  EXPECT_EQ(smtp.SendMessage(message), 550);
  EXPECT_TRUE(CommandsAre(smtp.Commands(),
                          {"<greeting>", "EHLO ", "MAIL FROM:", "RCPT TO:", "RCPT TO:"}));
  // Unlike the single refusal above, the 550 here is a failure, because nothing could be
  // delivered.
  EXPECT_EQ(smtp.failures, std::vector<int>{550});
}

TEST_F(SmtpServerTest, MessagesThatCannotBeSentAreRefusedBeforeAnyCommand) {
  RecordingSmtp smtp;
  ASSERT_TRUE(smtp.Connect(Open().Address()));
  // Any command sent for the three messages below would add a reply, so an unchanged count shows
  // that none went out.
  const size_t repliesAfterConnect = smtp.replies.size();

  CMailMessage onlyBcc;
  onlyBcc.SetSender(CMailAddress("agent@site.example"));
  onlyBcc.AddBccRecipient(CMailAddress("bcc@vendor.example"));
  // A message with only Bcc recipients is refused, just like one without a sender.
  EXPECT_EQ(smtp.SendMessage(onlyBcc), -1);

  CMailMessage noSender;
  noSender.AddRecipient(CMailAddress("to@vendor.example"));
  EXPECT_EQ(smtp.SendMessage(noSender), -1);

  // The CRLF inside the address would start a second RCPT TO command if it were written to the
  // connection.
  CMailMessage smuggled = Message("to@vendor.example>\r\nRCPT TO: <other@vendor.example");
  EXPECT_EQ(smtp.SendMessage(smuggled), -1);

  EXPECT_EQ(smtp.replies.size(), repliesAfterConnect);
  EXPECT_TRUE(smtp.IsConnected());
}

TEST_F(SmtpServerTest, ProgressIsReportedPerPieceAndCanAbortTheMessage) {
  std::string big;
  // Each line is about 25 bytes, so 4000 lines give roughly 100 KB, which takes many pieces of at
  // most 1024 bytes.
  for (int i = 0; i < 4000; ++i) big += "line " + std::to_string(i) + " of the big log\r\n";
  WriteFileText(dir_.File("big.log"), big);
  const size_t before = Open().Received().size();
  {
    RecordingSmtp smtp;
    ASSERT_TRUE(smtp.Connect(Open().Address()));
    CMailMessage message = Message();
    message.AddAttachment(CMailAttachment(dir_.File("big.log"), "", false, "", "us-ascii"));
    EXPECT_EQ(smtp.SendMessage(message), 0);
    ASSERT_GT(smtp.progress.size(), 50u);
    // The last report's total is the size that every report carries, and its sent count equals
    // that total.
    const size_t total = smtp.progress.back().second;
    EXPECT_EQ(smtp.progress.back().first, total);
    for (size_t i = 1; i < smtp.progress.size(); ++i) {
      EXPECT_GT(smtp.progress[i].first, smtp.progress[i - 1].first);
      // The sent counts rise strictly and never by more than 1024 bytes at a time.
      EXPECT_LE(smtp.progress[i].first - smtp.progress[i - 1].first, 1024u);
      EXPECT_EQ(smtp.progress[i].second, total);
    }
  }
  ASSERT_EQ(NewMails(Open(), before).size(), 1u);
  EXPECT_EQ(ReadMailFile(NewMails(Open(), before)[0].path).payloads.at(1), big);
  {
    RecordingSmtp smtp;
    // Returning 0 once 10 * 1024 = 10240 bytes have been reported aborts the transfer.
    smtp.onSendProgress = [](size_t sent, size_t) { return sent < 10 * 1024 ? 1 : 0; };
    ASSERT_TRUE(smtp.Connect(Open().Address()));
    CMailMessage message = Message();
    message.AddAttachment(CMailAttachment(dir_.File("big.log"), "", false, "", "us-ascii"));
    EXPECT_EQ(smtp.SendMessage(message), -1);
    // Aborting in the middle of the message drops the connection instead of finishing the data.
    EXPECT_FALSE(smtp.IsConnected());
  }
  // Still only the mail from the first block, because the aborted message never arrived.
  EXPECT_EQ(NewMails(Open(), before).size(), 1u);
}

TEST_F(SmtpServerTest, UnreachableServersFailTheConnect) {
  RecordingSmtp smtp;
  smtp.replyTimeout = 2;
  // A port that was free a moment ago, so nothing should be listening on it.
  const int unused = FreeLoopbackPort();
  EXPECT_FALSE(smtp.Connect("127.0.0.1:" + std::to_string(unused)));
  // A port that is not a number and a port above 65535 fail before any connection. .invalid is a
  // reserved top-level name that never resolves.
  EXPECT_FALSE(smtp.Connect("127.0.0.1:port"));
  EXPECT_FALSE(smtp.Connect("127.0.0.1:70000"));
  EXPECT_FALSE(smtp.Connect("no-such-host.invalid"));
  // None of these got as far as a reply, and none is recorded as an SMTP failure.
  EXPECT_TRUE(smtp.replies.empty());
  EXPECT_TRUE(smtp.failures.empty());
}

// CSmtp's default port is 25, as the services database gives it for SMTP.
TEST(SmtpPort, ComesFromTheServicesDatabase) { EXPECT_EQ(CSmtp().port, 25); }

}  // namespace
