// The Send Mail dialog: its logic on plain control values, and "Mail Log"
// through the real window on Qt's offscreen platform, both sending to a
// real SMTP server (aiosmtpd with AUTH LOGIN).
#include <gtest/gtest.h>

#include <QApplication>
#include <string>
#include <vector>

#include "../ui/memory_controls.h"
#include "../ui/modal_user.h"
#include "../ui/recorded_message_boxes.h"
#include "config/rotating_log.h"
#include "config/settings.h"
#include "mail_reader.h"
#include "platform/file.h"
#include "registry_sandbox.h"
#include "server_process.h"
#include "smtp_server.h"
#include "temp_dir.h"
#include "ui/mail_log_command.h"
#include "ui/qt_application.h"
#include "ui/resource_ids.h"
#include "ui/send_mail_dialog.h"

namespace {

using Texts = std::vector<std::string>;

const std::string kUser = "site";
const std::string kPassword = "secret";
const char kRequired[] = "Both Recipient and Sender are required.";

class SendMailDialogTest : public testing::Test {
 protected:
  static SmtpServer& Server() { return SharedSmtpServer(kUser, kPassword); }

  // Each test starts with diagnostic logging on, a 64 KiB log in a fresh directory and a stored
  // account that points at the shared server, so a test that changes nothing sends there.
  void SetUp() override {
    before_ = Server().Received().size();
    TheSettings().SetDiagnosticLogEnabled(true);
    TheSettings().Log().Init("Diagnostic", 64 * 1024, logs_.path());
    StoreAccount(Server().Address(), kUser, kPassword);
  }

  static void StoreAccount(const std::string& server, const std::string& user,
                           const std::string& password) {
    TheSettings().SetSmtpServer(server);
    TheSettings().SetSmtpLoginID(user);
    TheSettings().SetSmtpPassword(password);
  }

  std::vector<ReceivedMail> Arrived() const {
    std::vector<ReceivedMail> all = Server().Received();
    // Only mails that arrived after the count SetUp took in before_ belong to this test.
    return std::vector<ReceivedMail>(all.begin() + static_cast<long>(before_), all.end());
  }

  static void Address(DialogControls& controls) {
    controls.SetText(kIdcMailTo, "support@vendor.example");
    controls.SetText(kIdcMailFrom, "site@dealer.example");
  }

  RegistrySandbox registry_;
  TempDir logs_;
  size_t before_ = 0;
};


TEST_F(SendMailDialogTest, OpensWithTheAttachmentAndTheStoredAccount) {
  CSendMailDialog dialog;
  dialog.SetAttachment("/opt/station/Logs/Diagnostic.log");
  MemoryControls controls;
  // OnInitDialog fills the account controls from the settings; every address, subject and message
  // field starts empty.
  dialog.OnInitDialog(controls);
  EXPECT_EQ(controls.texts[kIdcMailAttachment], "/opt/station/Logs/Diagnostic.log");
  EXPECT_EQ(controls.texts[kIdcSmtpServer], Server().Address());
  EXPECT_EQ(controls.texts[kIdcSmtpLoginId], kUser);
  EXPECT_EQ(controls.texts[kIdcSmtpPassword], kPassword);  // decrypted
  for (int id : {kIdcMailTo, kIdcMailSubject, kIdcMailMessage, kIdcMailFrom, kIdcMailCc}) {
    EXPECT_EQ(controls.texts[id], "") << id;
  }
}

TEST_F(SendMailDialogTest, WithoutRecipientOrSenderItSaysSoAndStaysOpen) {
  // Whichever of the two is empty gets the focus, and To gets it when both are empty.
  const struct {
    const char* to;
    const char* from;
    int focused;
  } cases[] = {
      {"", "site@dealer.example", kIdcMailTo},
      {"support@vendor.example", "", kIdcMailFrom},
      {"", "", kIdcMailTo},
  };
  for (const auto& c : cases) {
    RecordedMessageBoxes boxes;
    CSendMailDialog dialog;
    MemoryControls controls;
    dialog.OnInitDialog(controls);
    controls.texts[kIdcMailTo] = c.to;
    controls.texts[kIdcMailFrom] = c.from;
    // A false return keeps the dialog open. One box shows the required-fields text and no send
    // result is recorded.
    EXPECT_FALSE(dialog.OnOK(controls));
    EXPECT_EQ(boxes.Texts(), Texts{kRequired});
    EXPECT_EQ(controls.focused, c.focused);
    EXPECT_FALSE(dialog.Result().has_value());
  }
  EXPECT_TRUE(Arrived().empty());
}

TEST_F(SendMailDialogTest, SendsWithTheEditedAccountForThisSendOnly) {
  // The stored account points at a port where nothing listens, so a delivered mail proves the
  // edited controls were used.
  const std::string closedPort = "127.0.0.1:" + std::to_string(FreeLoopbackPort());
  StoreAccount(closedPort, "someone", "old password");
  RecordedMessageBoxes boxes;
  CSendMailDialog dialog;
  MemoryControls controls;
  dialog.OnInitDialog(controls);
  Address(controls);
  controls.texts[kIdcMailSubject] = "Hello";
  controls.texts[kIdcMailCc] = "never@used.example";
  controls.texts[kIdcSmtpServer] = Server().Address();
  controls.texts[kIdcSmtpLoginId] = kUser;
  controls.texts[kIdcSmtpPassword] = kPassword;
  // After a successful send OnOK returns true, which closes the dialog.
  EXPECT_TRUE(dialog.OnOK(controls));

  ASSERT_EQ(boxes.shown.size(), 1u);
  // One information box names the server that was actually used.
  EXPECT_EQ(boxes.shown[0].text, "The mail was sent through " + Server().Address() + ".");
  EXPECT_EQ(boxes.shown[0].icon, MessageIcon::kInformation);
  const std::vector<ReceivedMail> mails = Arrived();
  ASSERT_EQ(mails.size(), 1u);
  EXPECT_EQ(mails[0].login, kUser);
  // Only the To address becomes a recipient.
  EXPECT_EQ(mails[0].recipients, Texts{"support@vendor.example"});
  // The CC field is never used.
  EXPECT_EQ(mails[0].content.find("never@used.example"), std::string::npos);
  // The settings keep the stored account.
  EXPECT_EQ(TheSettings().GetSmtpServer(), closedPort);
  EXPECT_EQ(TheSettings().GetSmtpLoginID(), "someone");
  EXPECT_EQ(TheSettings().GetSmtpPassword(), "old password");
}

TEST_F(SendMailDialogTest, AFailedSendClosesTheDialogAndTellsWhichStepFailed) {
  RecordedMessageBoxes boxes;
  CSendMailDialog dialog;
  MemoryControls controls;
  dialog.OnInitDialog(controls);
  Address(controls);
  controls.texts[kIdcSmtpPassword] = "wrong";
  // OnOK returns true even though the send failed, so the dialog closes. The result and a warning
  // box carry the failed step.
  EXPECT_TRUE(dialog.OnOK(controls));
  ASSERT_TRUE(dialog.Result().has_value());
  EXPECT_EQ(dialog.Result()->failedStep, SendMailStep::kLogin);
  ASSERT_EQ(boxes.shown.size(), 1u);
  EXPECT_EQ(boxes.shown[0].icon, MessageIcon::kWarning);
  EXPECT_NE(boxes.shown[0].text.find("the login (AUTH LOGIN) failed with reply code 535"),
            std::string::npos)
      << boxes.shown[0].text;
  EXPECT_TRUE(Arrived().empty());
}

TEST_F(SendMailDialogTest, AnUnreadableAttachmentIsNamedInTheResult) {
  TempDir dir;
  const std::string attachment = dir.File("Diagnostic.log");
  WriteFileText(attachment, "log\r\n");
  platform::File holder;
  // Holding the file open exclusively keeps it unreadable to the send, so the mail goes out with
  // only the text.
  ASSERT_TRUE(holder.Open(attachment, platform::File::Access::kRead,
                          platform::File::Disposition::kOpenExisting,
                          platform::File::Share::kExclusive));
  RecordedMessageBoxes boxes;
  CSendMailDialog dialog;
  dialog.SetAttachment(attachment);
  MemoryControls controls;
  dialog.OnInitDialog(controls);
  Address(controls);
  controls.texts[kIdcMailMessage] = "The log.";
  EXPECT_TRUE(dialog.OnOK(controls));

  ASSERT_EQ(boxes.shown.size(), 1u);
  EXPECT_EQ(boxes.shown[0].text, "The mail was sent through " + Server().Address() +
                                     ", but without its attachment: \"" + attachment +
                                     "\" could not be read.");
  // The icon is a warning rather than information because the mail went without its attachment.
  EXPECT_EQ(boxes.shown[0].icon, MessageIcon::kWarning);
  const std::vector<ReceivedMail> mails = Arrived();
  ASSERT_EQ(mails.size(), 1u);
  const ReadMail mail = ReadMailFile(mails[0].path);
  ASSERT_TRUE(mail.parsed) << mail.errors;
  EXPECT_EQ(mail.payloads, Texts{"The log."});
}

class MailLogWindowTest : public SendMailDialogTest {
 protected:
  void SetUp() override {
    SendMailDialogTest::SetUp();
    // Qt's offscreen platform is used unless the environment already names one, so the window
    // opens without a display. It has to be set before EnsureUiApplication creates the
    // application.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    EnsureUiApplication();
    // Mail Log is routed to the real dialog, and TearDown clears it again so other tests do not
    // inherit it.
    SetMailLogCommand(RunSendMailDialog);
  }
  void TearDown() override { SetMailLogCommand(nullptr); }
};

TEST_F(MailLogWindowTest, MailLogSendsTheJoinedLogEvenWithLoggingSwitchedOff) {
  TheSettings().LogPrintf("Diag: first entry");
  TheSettings().LogPrintf("Diag: second entry");
  // Switching logging off after the two entries must not stop Mail Log from sending what was
  // already written.
  TheSettings().SetDiagnosticLogEnabled(false);
  RecordedMessageBoxes boxes;
  std::string shownAttachment;
  // This runs when the modal Send Mail window appears: it records the attachment shown, fills in
  // the addresses and message, and clicks OK.
  WhenModalDialogShows([&](QtTemplateDialog& dialog) {
    EXPECT_EQ(dialog.windowTitle().toStdString(), "Send Mail");
    shownAttachment = dialog.Controls().GetText(kIdcMailAttachment);
    Address(dialog.Controls());
    dialog.Controls().SetText(kIdcMailMessage, "The log.");
    Click(dialog, kIdOk);
  });
  EXPECT_TRUE(MailDiagnosticLog(nullptr));
  // No override cursor may be left once Mail Log returns.
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);

  // The attachment offered is the log's own path.
  EXPECT_EQ(shownAttachment, TheSettings().Log().logPath());
  // This is the attachment file as it stands on disk after Mail Log. It must contain the second
  // entry and arrive unchanged as the second part.
  const std::string joined = ReadFileText(shownAttachment);
  EXPECT_NE(joined.find("Diag: second entry"), std::string::npos) << joined;
  ASSERT_EQ(boxes.shown.size(), 1u);
  EXPECT_EQ(boxes.shown[0].icon, MessageIcon::kInformation) << boxes.shown[0].text;
  const std::vector<ReceivedMail> mails = Arrived();
  ASSERT_EQ(mails.size(), 1u);
  const ReadMail mail = ReadMailFile(mails[0].path);
  ASSERT_TRUE(mail.parsed) << mail.errors;
  EXPECT_EQ(mail["defects"], "0");
  // The log arrives as a second text/plain part named Diagnostic.log, in iso-8859-1.
  EXPECT_EQ(mail["structure"], "multipart/mixed(text/plain,text/plain)");
  EXPECT_EQ(mail["part.1.filename"], "Diagnostic.log");
  EXPECT_EQ(mail["part.1.charset"], "iso-8859-1");
  ASSERT_EQ(mail.payloads.size(), 2u);
  EXPECT_EQ(mail.payloads[0], "The log.");
  EXPECT_EQ(mail.payloads[1], joined);
}

TEST_F(MailLogWindowTest, CancelSendsNothing) {
  RecordedMessageBoxes boxes;
  WhenModalDialogShows([](QtTemplateDialog& dialog) {
    Address(dialog.Controls());
    Click(dialog, kIdCancel);
  });
  // Cancel makes Mail Log return false, with no message box and no mail.
  EXPECT_FALSE(MailDiagnosticLog(nullptr));
  EXPECT_TRUE(boxes.shown.empty());
  EXPECT_TRUE(Arrived().empty());
  // The stored account is left as SetUp stored it.
  EXPECT_EQ(TheSettings().GetSmtpServer(), Server().Address());
}

}  // namespace
