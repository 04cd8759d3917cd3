// trellane-mail against a real SMTP server (aiosmtpd with AUTH LOGIN), with
// the mail account stored in the settings as Setup SMTP stores it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "config/settings.h"
#include "mail_reader.h"
#include "platform/file.h"
#include "registry_sandbox.h"
#include "server_process.h"
#include "smtp_server.h"
#include "temp_dir.h"

namespace {

// The login the shared server is started with; StoreAccount writes the same pair into the
// settings.
const std::string kUser = "site";
const std::string kPassword = "s3cret pa55";

// Wraps text in single quotes for the shell, turning each embedded quote into '\'' (close, escaped
// quote, reopen), so it's becomes 'it'\''s'.
std::string Quoted(const std::string& text) {
  std::string quoted = "'";
  for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

struct ToolRun {
  int status = -1;
  std::string output;  // standard output and error
};

// Builds one shell command line with every argument quoted, and reports the exit status along with
// the combined output.
ToolRun RunTool(const std::vector<std::string>& args) {
  std::string commandLine = Quoted(TRELLANE_MAIL_TOOL);
  for (const std::string& arg : args) commandLine += " " + Quoted(arg);
  ToolRun run;
  run.output = RunCommand(commandLine, &run.status);
  return run;
}

bool Contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

class MailToolTest : public testing::Test {
 protected:
  // One server is shared by every test in the binary, so mail from earlier tests stays in
  // Received(); before_ marks where this test's mail starts.
  static SmtpServer& Server() { return SharedSmtpServer(kUser, kPassword); }

  void SetUp() override {
    // Records the received count before this test sends anything.
    before_ = Server().Received().size();
    StoreAccount(Server().Address(), kUser, kPassword);
    // Every byte value, so the attachment cannot pass as text.
    for (int i = 0; i < 256 * 8; ++i) bytes_ += static_cast<char>(i * 7 % 256);
    file_ = dir_.File("capture.bin");
    WriteFileText(file_, bytes_);
  }

  static void StoreAccount(const std::string& server, const std::string& user,
                           const std::string& password) {
    TheSettings().SetSmtpServer(server);
    TheSettings().SetSmtpLoginID(user);
    TheSettings().SetSmtpPassword(password);
  }

  std::vector<ReceivedMail> Arrived() const {
    std::vector<ReceivedMail> all = Server().Received();
    // Skips the mails that had arrived before SetUp.
    return std::vector<ReceivedMail>(all.begin() + static_cast<long>(before_), all.end());
  }

  RegistrySandbox registry_;
  TempDir dir_;
  std::string bytes_;
  std::string file_;
  size_t before_ = 0;
};


TEST_F(MailToolTest, SendsTheFileThroughTheStoredAccount) {
  const ToolRun run = RunTool({"--to", "support@vendor.example", "--from", "site@dealer.example",
                               "--subject", "Capture", "--message=See the file.", file_});
  ASSERT_EQ(run.status, 0) << run.output;
  // On success the tool names the server address it used.
  EXPECT_TRUE(Contains(run.output, "The mail was sent through " + Server().Address())) << run.output;

  const std::vector<ReceivedMail> mails = Arrived();
  ASSERT_EQ(mails.size(), 1u);
  // The server records the AUTH LOGIN user, the envelope sender and the recipients apart from the
  // stored message file.
  EXPECT_EQ(mails[0].login, kUser);
  EXPECT_EQ(mails[0].mailFrom, "site@dealer.example");
  EXPECT_EQ(mails[0].recipients, std::vector<std::string>{"support@vendor.example"});
  const ReadMail mail = ReadMailFile(mails[0].path);
  ASSERT_TRUE(mail.parsed) << mail.errors;
  EXPECT_EQ(mail["defects"], "0");
  EXPECT_EQ(mail["header.Subject"], "Capture");
  EXPECT_EQ(mail["structure"], "multipart/mixed(text/plain,application/octet-stream)");
  // Part 1 is the attachment after the text part, and its binary content goes as base64.
  EXPECT_EQ(mail["part.1.cte"], "base64");
  EXPECT_EQ(mail["part.1.filename"], "capture.bin");
  ASSERT_EQ(mail.payloads.size(), 2u);
  EXPECT_EQ(mail.payloads[0], "See the file.");
  EXPECT_EQ(mail.payloads[1], bytes_);
}

TEST_F(MailToolTest, AFileHeldOpenByAnotherProcessIsAFailureThoughTheMailWentOut) {
  platform::File holder;
  // Exclusive sharing keeps the tool from reading the file while holder stays open.
  ASSERT_TRUE(holder.Open(file_, platform::File::Access::kRead,
                          platform::File::Disposition::kOpenExisting,
                          platform::File::Share::kExclusive));
  const ToolRun run = RunTool({"--to", "support@vendor.example", "--from", "site@dealer.example",
                               "--message=See the file.", file_});
  // Status 1 here means the mail went out but without the attachment, and the output says so.
  EXPECT_EQ(run.status, 1) << run.output;
  EXPECT_TRUE(Contains(run.output, "trellane-mail: The mail was sent through " + Server().Address() +
                                       ", but without its attachment: \"" + file_ +
                                       "\" could not be read."))
      << run.output;

  const std::vector<ReceivedMail> mails = Arrived();
  ASSERT_EQ(mails.size(), 1u);
  const ReadMail mail = ReadMailFile(mails[0].path);
  ASSERT_TRUE(mail.parsed) << mail.errors;
  // The mail is still multipart/mixed, holding only the text.
  EXPECT_EQ(mail["structure"], "multipart/mixed(text/plain)");
  EXPECT_EQ(mail.payloads, std::vector<std::string>{"See the file."});
}

TEST_F(MailToolTest, AFailedDeliveryExitsNonZeroNamingTheStepAndCode) {
  struct Case {
    const char* name;
    std::string server;
    std::string password;
    const char* said;
  };
  // Each case breaks one step: the server rejects the login with 535, a free port has nothing
  // listening, or no server address is stored at all.
  const Case cases[] = {
      {"wrong password", Server().Address(), "wrong", "the login (AUTH LOGIN) failed with reply code 535"},
      {"server down", "127.0.0.1:" + std::to_string(FreeLoopbackPort()), kPassword, "could not be reached"},
      {"no server stored", "", kPassword, "no mail server address is set"},
  };
  for (const Case& c : cases) {
    // Overwrites the account that SetUp stored, for this case only.
    StoreAccount(c.server, kUser, c.password);
    const ToolRun run = RunTool({"--to", "support@vendor.example", "--from", "site@dealer.example", file_});
    EXPECT_EQ(run.status, 1) << c.name << ": " << run.output;
    EXPECT_TRUE(Contains(run.output, "trellane-mail: The mail was not sent: ")) << run.output;
    EXPECT_TRUE(Contains(run.output, c.said)) << c.name << ": " << run.output;
  }
  // None of the failed deliveries left a mail on the server.
  EXPECT_TRUE(Arrived().empty());
}

TEST_F(MailToolTest, UsageErrorsSayWhatIsWrongAndSendNothing) {
  struct Case {
    std::vector<std::string> args;
    std::string said;
  };
  const std::string missing = dir_.File("missing.log");
  // Each case exits 2: required options missing, no FILE or two of them, an unknown or repeated
  // option, an option without its value, or a path that cannot be read, including a directory.
  const Case cases[] = {
      {{}, "both --to ADDRESS and --from ADDRESS are required"},
      {{"--to", "a@b.example", file_}, "both --to ADDRESS and --from ADDRESS are required"},
      {{"--to", "a@b.example", "--from", "c@d.example"}, "no FILE to send"},
      {{"--to", "a@b.example", "--from", "c@d.example", file_, file_}, "only one FILE can be sent"},
      {{"--to", "a@b.example", "--from", "c@d.example", "--cc", "e@f.example", file_}, "unknown option --cc"},
      {{"--to", "a@b.example", "--to", "e@f.example", "--from", "c@d.example", file_}, "--to is given twice"},
      {{"--from", "c@d.example", file_, "--to"}, "--to needs a value"},
      {{"--to", "a@b.example", "--from", "c@d.example", missing}, "cannot read " + missing},
      {{"--to", "a@b.example", "--from", "c@d.example", dir_.path()}, "cannot read " + dir_.path()},
  };
  for (const Case& c : cases) {
    const ToolRun run = RunTool(c.args);
    EXPECT_EQ(run.status, 2) << run.output;
    EXPECT_TRUE(Contains(run.output, "trellane-mail: " + c.said)) << run.output;
  }
  // Running with no arguments also prints the usage line.
  EXPECT_TRUE(Contains(RunTool({}).output, "usage: trellane-mail --to ADDRESS --from ADDRESS"));
  const ToolRun help = RunTool({"--help"});
  // --help exits 0, unlike the usage errors.
  EXPECT_EQ(help.status, 0);
  EXPECT_TRUE(Contains(help.output, "usage: trellane-mail")) << help.output;
  // None of the usage errors reached the server.
  EXPECT_TRUE(Arrived().empty());
}

}  // namespace
