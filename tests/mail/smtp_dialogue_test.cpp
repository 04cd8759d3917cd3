// CSmtp against a scripted peer that misbehaves the way real servers and
// networks sometimes do.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "mail/base64_codec.h"
#include "mail/smtp.h"
#include "recording_smtp.h"
#include "scripted_smtp_peer.h"

namespace {

// A step with an empty expectation sends its reply without waiting for a command, which is how the
// greeting goes out first. The default greeting is 220, the code Connect needs to go on.
PeerStep Greeting(const std::string& reply = "220 peer ready\r\n") { return {"", {reply}}; }
// Pairs the expected start of one command with a single reply. The reply must carry its own CRLF,
// as every call here does.
PeerStep On(const std::string& expect, const std::string& reply) { return {expect, {reply}}; }

// The peer's half of a successful AUTH LOGIN: the command and two credential lines, each answered
// in turn, the last with 235. Only tests that call UseAccount send lines that match these
// expectations.
std::vector<PeerStep> Login() {
  return {On("AUTH LOGIN", "334 VXNlcm5hbWU6\r\n"), On("c2l0ZQ==", "334 UGFzc3dvcmQ6\r\n"),
          On("c2VjcmV0", "235 welcome\r\n")};
}

// Concatenates the scripts in the order given, so a shared piece such as Login() can appear
// several times in one dialogue.
std::vector<PeerStep> Join(std::initializer_list<std::vector<PeerStep>> parts) {
  std::vector<PeerStep> all;
  for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

// A sender, one To recipient and one plain-text part: enough for MAIL FROM, a single RCPT TO and
// DATA.
CMailMessage Message() {
  CMailMessage message;
  message.SetSender(CMailAddress("agent@site.example"));
  message.AddRecipient(CMailAddress("support@vendor.example"));
  message.AddBodyPart(CMailBodyPart("Hello.", "text/plain", "us-ascii"));
  return message;
}

// A user name is what makes the client log in. Tests that skip this call script no AUTH command at
// all.
void UseAccount(RecordingSmtp& smtp) {
  smtp.authUser = "site";
  smtp.authPassword = "secret";
}

TEST(SmtpDialogue, AMultiLineReplySplitAcrossReadsIsReadWhole) {
  // The EHLO reply comes in two pieces, so the client sees the first before the rest. The reply is
  // complete only at the line whose code is followed by a space rather than a hyphen.
  PeerStep ehlo{"EHLO ", {"250-peer greets you\r\n", "250-AUTH LOGIN\r\n250 SIZE 1000\r\n"}, 200};
  // Prompts in capitals are the same prompts.
  ScriptedSmtpPeer peer(Join({{Greeting(), ehlo},
                              {On("AUTH LOGIN", "334 VVNFUk5BTUU6\r\n"),
                               On("c2l0ZQ==", "334 UEFTU1dPUkQ6\r\n"), On("c2VjcmV0", "235 ok\r\n")}}));
  RecordingSmtp smtp;
  UseAccount(smtp);
  ASSERT_TRUE(smtp.Connect(peer.Address()));
  // Being ESMTP shows that the split reply was read as one 250 and not as a broken EHLO answer.
  EXPECT_TRUE(smtp.IsEsmtp());
  smtp.Close();
  // replies[0] is the greeting, so replies[1] is the EHLO reply. It keeps its inner CRLFs but not
  // the final one.
  ASSERT_GE(smtp.replies.size(), 2u);
  EXPECT_EQ(smtp.replies[1].code, 250);
  EXPECT_EQ(smtp.replies[1].text, "250-peer greets you\r\n250-AUTH LOGIN\r\n250 SIZE 1000");
  EXPECT_EQ(peer.Mismatch(), "");
  EXPECT_EQ(peer.Lines().size(), 5u);  // EHLO, AUTH LOGIN, user, password, QUIT
  EXPECT_TRUE(smtp.failures.empty());
}

TEST(SmtpDialogue, LoginPromptsAreKnownInEveryCommonWording) {
  using namespace std::string_literals;
  // The s suffix keeps the trailing NUL inside the std::string, so those prompts are encoded with
  // the zero byte. A plain literal would stop at it.
  const std::pair<std::string, std::string> wordings[] = {
      {"Username:", "Password:"},       {"User Name", "Password"},
      {"User Name\0"s, "Password\0"s}, {"USERNAME:", "PASSWORD:"},
      {"user name:", "password"},
  };
  // Each wording gets a fresh peer and client, so a failure with one wording cannot disturb the
  // next. Each prompt is encoded here rather than written out.
  for (const auto& [user, password] : wordings) {
    CBase64Codec codec;
    const std::string userPrompt(codec.Encode(user));
    const std::string passwordPrompt(codec.Encode(password));
    ScriptedSmtpPeer peer({Greeting(), On("EHLO ", "250 peer\r\n"),
                           On("AUTH LOGIN", "334 " + userPrompt + "\r\n"),
                           On("c2l0ZQ==", "334 " + passwordPrompt + "\r\n"), On("c2VjcmV0", "235 ok\r\n")});
    RecordingSmtp smtp;
    UseAccount(smtp);
    ASSERT_TRUE(smtp.Connect(peer.Address())) << user;
    smtp.Close();
    EXPECT_TRUE(smtp.failures.empty()) << user;
    EXPECT_EQ(peer.Mismatch(), "") << user;
  }
}

TEST(SmtpDialogue, APromptWithOtherWordingIsCancelledAndFailsTheLoginWith334) {
  // The client cancels the unknown prompt with "*", the SMTP way to end an AUTH exchange, and the
  // peer answers it with 501. The rest scripts a normal transaction to show that the connection is
  // still usable.
  ScriptedSmtpPeer peer({Greeting(), On("EHLO ", "250 peer\r\n"), On("AUTH LOGIN", "334 TG9naW46\r\n"),
                         On("*", "501 5.7.0 Auth aborted\r\n"), On("MAIL FROM:", "250 ok\r\n"),
                         On("RCPT TO:", "250 ok\r\n"), On("DATA", "354 go on\r\n"),
                         {"", {"250 queued\r\n"}, 0, true}});
  RecordingSmtp smtp;
  UseAccount(smtp);
  ASSERT_TRUE(smtp.Connect(peer.Address()));
  // Connect still succeeds. The failure is filed under the code and text of the prompt that could
  // not be answered, not under the 501 that followed.
  EXPECT_EQ(smtp.failures, std::vector<int>{334});
  EXPECT_EQ(smtp.failedAt.back(), std::make_pair(SmtpStep::kLogin, std::string("334 TG9naW46")));
  // The exchange is closed, so MAIL FROM is taken as a command again.
  CMailMessage message = Message();
  EXPECT_EQ(smtp.SendMessage(message), 0);
  smtp.Close();
  EXPECT_EQ(peer.Mismatch(), "");
  const std::vector<std::string> lines = peer.Lines();
  ASSERT_GE(lines.size(), 3u);
  // The greeting is not a line the peer saw, so index 0 is EHLO, 1 is AUTH LOGIN and 2 is the
  // cancel.
  EXPECT_EQ(lines[2], "*");
  EXPECT_EQ(lines.back(), "QUIT");
}

// Once STARTTLS is listed nothing goes in plain text: a refusal or a peer
// that does not speak TLS ends the connection before any login.
TEST(SmtpDialogue, AStartTlsThatGoesWrongNeverFallsBackToPlainText) {
  // Offers both STARTTLS and AUTH LOGIN, so any login after a failed upgrade would show up in the
  // peer's lines.
  const PeerStep offer = On("EHLO ", "250-peer\r\n250-STARTTLS\r\n250 AUTH LOGIN\r\n");
  struct Case {
    const char* name;
    PeerStep answer;
    int code;
    std::vector<std::string> lines;  // what the peer saw
  } cases[] = {
      {"refused", On("STARTTLS", "454 4.7.0 TLS not available\r\n"), 454, {"EHLO", "STARTTLS", "QUIT"}},
      {"no TLS after 220", {"STARTTLS", {"220 go ahead\r\n", "this is not TLS\r\n"}, 0, false, true},
       -1, {"EHLO", "STARTTLS"}},
  };
  // In the first case the client is refused and still says QUIT. In the second the peer agrees
  // with 220 and then sends plain text, so the handshake fails with -1 and no QUIT follows.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptedSmtpPeer peer({Greeting(), offer, c.answer});
    RecordingSmtp smtp;
    UseAccount(smtp);
    EXPECT_FALSE(smtp.Connect(peer.Address()));
    EXPECT_EQ(smtp.failures, std::vector<int>{c.code});
    EXPECT_EQ(smtp.failedAt.back().first, SmtpStep::kTls);
    std::vector<std::string> seen;
    // Only the first word of each line is compared, so the host name after EHLO does not matter.
    for (const std::string& line : peer.Lines()) seen.push_back(line.substr(0, line.find(' ')));
    EXPECT_EQ(seen, c.lines);
  }
}

TEST(SmtpDialogue, A530AtMailFromLeadsToALoginAndAnotherTry) {
  // With HELO there is no login during Connect. The 530 at MAIL FROM sets off Login() and then the
  // same MAIL FROM again, which the peer now accepts.
  ScriptedSmtpPeer peer(Join({{Greeting(), On("HELO ", "250 peer\r\n"),
                               On("MAIL FROM: <agent@site.example>", "530 log in first\r\n")},
                              Login(),
                              {On("MAIL FROM: <agent@site.example>", "250 ok\r\n"),
                               On("RCPT TO: <support@vendor.example>", "250 ok\r\n"),
                               On("DATA", "354 go on\r\n"),
                               {"", {"250 queued\r\n"}, 0, true}}}));
  RecordingSmtp smtp;
  smtp.useEsmtp = false;
  UseAccount(smtp);
  ASSERT_TRUE(smtp.Connect(peer.Address()));
  CMailMessage message = Message();
  EXPECT_EQ(smtp.SendMessage(message), 0);
  smtp.Close();
  EXPECT_EQ(peer.Mismatch(), "");
  EXPECT_EQ(peer.Lines().back(), "QUIT");
}

TEST(SmtpDialogue, Repeated530sEndAfterThreeMoreTries) {
  const PeerStep refuse = On("MAIL FROM:", "530 still no\r\n");
  // One refusal before any login, then three rounds of login and refusal. That makes four MAIL
  // FROMs in all, after which the client gives up.
  ScriptedSmtpPeer peer(Join({{Greeting(), On("HELO ", "250 peer\r\n"), refuse},
                              Login(), {refuse}, Login(), {refuse}, Login(), {refuse}}));
  RecordingSmtp smtp;
  smtp.useEsmtp = false;
  UseAccount(smtp);
  ASSERT_TRUE(smtp.Connect(peer.Address()));
  CMailMessage message = Message();
  EXPECT_EQ(smtp.SendMessage(message), 530);
  // The logins in between succeed, and the repeated 530s are recorded once, as the result of
  // SendMessage.
  EXPECT_EQ(smtp.failures, std::vector<int>{530});
  smtp.Close();
  EXPECT_EQ(peer.Mismatch(), "");
  int mailFroms = 0;
  for (const std::string& line : peer.Lines()) mailFroms += line.rfind("MAIL FROM:", 0) == 0;
  EXPECT_EQ(mailFroms, 4);
  EXPECT_EQ(peer.Lines().back(), "QUIT");
}

TEST(SmtpDialogue, AConnectionClosedDuringTheMessageFailsWithoutQuit) {
  ScriptedSmtpPeer peer({Greeting(), On("EHLO ", "250 peer\r\n"), On("MAIL FROM:", "250 ok\r\n"),
                         On("RCPT TO:", "250 ok\r\n"), {"DATA", {"354 go on\r\n"}, 0, false, true}});
  RecordingSmtp smtp;
  ASSERT_TRUE(smtp.Connect(peer.Address()));
  CMailMessage message = Message();
  // A 400000-byte part makes the data far larger than one write, so the scripted close after 354
  // cuts the transfer off midway.
  message.AddBodyPart(CMailBodyPart(std::string(400000, 'x'), "text/plain", "us-ascii"));
  EXPECT_EQ(smtp.SendMessage(message), -1);
  EXPECT_FALSE(smtp.IsConnected());
  smtp.Close();
  EXPECT_EQ(smtp.failures, std::vector<int>{-1});  // no failed QUIT after it
  EXPECT_EQ(peer.Mismatch(), "");
}

TEST(SmtpDialogue, AReplyOf1024BytesWithoutALineFeedFails) {
  // The line feed that follows later must not be waited for.
  PeerStep runaway{"NOOP", {std::string(1024, 'x'), "\r\n"}, 300};
  ScriptedSmtpPeer peer({Greeting(), On("EHLO ", "250 peer\r\n"), runaway});
  RecordingSmtp smtp;
  ASSERT_TRUE(smtp.Connect(peer.Address()));
  // A reply of 1024 bytes with no line feed makes SendCommand give -1 at once and keep those bytes
  // as the last reply.
  EXPECT_EQ(smtp.SendCommand("NOOP\r\n"), -1);
  EXPECT_EQ(smtp.LastReply(), std::string(1024, 'x'));
  smtp.Close();
  EXPECT_EQ(peer.Mismatch(), "");
}

TEST(SmtpDialogue, AGreetingOtherThan220FailsTheConnect) {
  ScriptedSmtpPeer peer({Greeting("554 go away\r\n")});
  RecordingSmtp smtp;
  EXPECT_FALSE(smtp.Connect(peer.Address()));
  // The failure is filed under the greeting's own code.
  EXPECT_EQ(smtp.failures, std::vector<int>{554});
  EXPECT_TRUE(peer.Lines().empty());  // not even a QUIT
}

TEST(SmtpDialogue, ASilentServerFailsTheConnectWhenTheReplyTimeRunsOut) {
  // The first step sends no reply, so the greeting never comes and only replyTimeout ends the
  // wait. A timeout shows up as -1, not as a reply code.
  ScriptedSmtpPeer peer({{"", {}, 0, false, false}, {"never", {}}});
  RecordingSmtp smtp;
  smtp.replyTimeout = 1;
  EXPECT_FALSE(smtp.Connect(peer.Address()));
  EXPECT_EQ(smtp.failures, std::vector<int>{-1});
}

TEST(SmtpDialogue, ARefusedHeloFailsTheConnect) {
  // A 502 to EHLO makes the client try HELO instead. Only the HELO refusal is recorded, so the
  // fallback itself does not count as a failure.
  ScriptedSmtpPeer peer({Greeting(), On("EHLO ", "502 no EHLO\r\n"), On("HELO ", "501 no\r\n")});
  RecordingSmtp smtp;
  EXPECT_FALSE(smtp.Connect(peer.Address()));
  EXPECT_EQ(smtp.failures, std::vector<int>{501});
  EXPECT_EQ(peer.Mismatch(), "");
}

// Every case checks the last recorded failure: its code, the step it happened in and the reply
// text without CRLF.
TEST(SmtpDialogue, EachFailureNamesItsStepAndTheReplyThatCarriedItsCode) {
  const std::vector<PeerStep> transaction = {On("EHLO ", "250 peer\r\n"), On("MAIL FROM:", "250 ok\r\n"),
                                             On("RCPT TO:", "250 ok\r\n")};
  const std::vector<PeerStep> oddLogin = {On("AUTH LOGIN", "334 TG9naW46\r\n"),
                                          On("*", "501 5.7.0 Auth aborted\r\n")};
  struct Case {
    const char* name;
    std::vector<PeerStep> script;
    bool withLogin;
    SmtpStep step;
    int code;
    const char* reply;
  };
  const Case cases[] = {
      {"greeting", {Greeting("554 go away\r\n")}, false, SmtpStep::kGreeting, 554, "554 go away"},
      {"hello",
       {Greeting(), On("EHLO ", "502 no\r\n"), On("HELO ", "501 no HELO\r\n")},
       false, SmtpStep::kHello, 501, "501 no HELO"},
      // The login in between fails too, but the 530 ends the transaction.
      {"sender after a failed login",
       Join({{Greeting(), On("EHLO ", "250 peer\r\n")}, oddLogin,
             {On("MAIL FROM:", "530 log in first\r\n")}, oddLogin}),
       true, SmtpStep::kSender, 530, "530 log in first"},
      {"recipient",
       {Greeting(), On("EHLO ", "250 peer\r\n"), On("MAIL FROM:", "250 ok\r\n"),
        On("RCPT TO:", "550 no such user\r\n")},
       false, SmtpStep::kRecipient, 550, "550 no such user"},
      {"data", Join({{Greeting()}, transaction, {On("DATA", "554 no data\r\n")}}), false,
       SmtpStep::kData, 554, "554 no data"},
      {"message",
       Join({{Greeting()}, transaction,
             {On("DATA", "354 go on\r\n"), {"", {"552 too big\r\n"}, 0, true}}}),
       false, SmtpStep::kMessage, 552, "552 too big"},
      {"connection lost",
       Join({{Greeting()}, transaction, {{"DATA", {"354 go on\r\n"}, 0, false, true}}}), false,
       SmtpStep::kMessage, -1, ""},
  };
  for (const Case& c : cases) {
    ScriptedSmtpPeer peer(c.script);
    RecordingSmtp smtp;
    if (c.withLogin) UseAccount(smtp);
    // Connect fails in the greeting and hello cases, so SendMessage only runs when there is a
    // connection to use.
    if (smtp.Connect(peer.Address())) {
      CMailMessage message = Message();
      smtp.SendMessage(message);
    }
    ASSERT_FALSE(smtp.failures.empty()) << c.name;
    EXPECT_EQ(smtp.failures.back(), c.code) << c.name;
    EXPECT_EQ(smtp.failedAt.back().first, c.step) << c.name;
    // A lost connection leaves no reply, so its text is not compared.
    if (c.code != -1) {
      EXPECT_EQ(smtp.failedAt.back().second, c.reply) << c.name;
    }
    smtp.Close();
    EXPECT_EQ(peer.Mismatch(), "") << c.name;
  }
}

}  // namespace
