// CSmtp and Send Mail over TLS against aiosmtpd with certificates made by
// the test: STARTTLS, implicit TLS, and the refusals that must never fall
// back to plain text.
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "mail/send_mail_command.h"
#include "mail/smtp.h"
#include "mail_reader.h"
#include "recording_smtp.h"
#include "registry_sandbox.h"
#include "smtp_server.h"
#include "temp_dir.h"

namespace {

const std::string kUser = "site";
const std::string kPassword = "secret";

struct Certificate {
  std::string cert;
  std::string key;
};

// A self-signed certificate for the given subjectAltName list.
Certificate MakeCertificate(const TempDir& dir, const std::string& name, const std::string& altNames) {
  // Both files go in the suite's directory as <name>.pem and <name>.key.
  Certificate made{dir.File(name + ".pem"), dir.File(name + ".key")};
  int status = 0;
  // A self-signed P-256 certificate valid for two days. The key is unencrypted so the server can
  // load it without a passphrase, and altNames is passed to -addext as it is.
  const std::string output = RunCommand(
      "openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 2 -subj /CN=" +
          name + " -addext subjectAltName=" + altNames + " -keyout '" + ServerPath(made.key) + "' -out '" +
          ServerPath(made.cert) + "'",
      &status);
  // The command's output is shown when openssl fails. The paths are returned either way.
  EXPECT_EQ(status, 0) << output;
  return made;
}

class SmtpTlsTest : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir_ = new TempDir;
    local_ = MakeCertificate(*dir_, "localhost", "DNS:localhost,IP:127.0.0.1");
    other_ = MakeCertificate(*dir_, "mail.other.example", "DNS:mail.other.example");
  }
  static void TearDownTestSuite() {
    // The servers are stopped before the directory that holds their certificates is removed.
    servers_.clear();
    delete dir_;
    dir_ = nullptr;
  }

  // One server per kind, login required, started on first use.
  static SmtpServer& Server(const std::string& kind) {
    // Any kind not matched below, such as plain, starts a server without TLS.
    std::unique_ptr<SmtpServer>& server = servers_[kind];
    if (!server) {
      server = std::make_unique<SmtpServer>();
      std::vector<std::string> tls;
      if (kind == "starttls") tls = {"--starttls", ServerPath(local_.cert), ServerPath(local_.key)};
      if (kind == "starttls other name") tls = {"--starttls", ServerPath(other_.cert), ServerPath(other_.key)};
      if (kind == "implicit") tls = {"--implicit-tls", ServerPath(local_.cert), ServerPath(local_.key)};
      EXPECT_TRUE(server->Start({{kUser, kPassword}}, true, tls));
    }
    return *server;
  }

  static std::string AddressAs(const std::string& host, const SmtpServer& server) {
    // Lets a test name the server by host instead of 127.0.0.1. The certificate is checked against
    // that host.
    return host + ":" + std::to_string(server.port());
  }

  static CMailMessage Message() {
    CMailMessage message;
    message.SetSender(CMailAddress("agent@site.example"));
    message.AddRecipient(CMailAddress("support@vendor.example"));
    message.SetSubject("Over TLS");
    message.AddBodyPart(CMailBodyPart("Sent encrypted.\r\n", "text/plain", "iso-8859-1"));
    return message;
  }

  static void ExpectArrivedIntact(const SmtpServer& server, size_t before) {
    const std::vector<ReceivedMail> mails = server.Received();
    // Exactly one new mail, sent under the test account, with its single text part intact.
    ASSERT_EQ(mails.size(), before + 1);
    EXPECT_EQ(mails.back().login, kUser);
    const ReadMail mail = ReadMailFile(mails.back().path);
    ASSERT_TRUE(mail.parsed) << mail.errors;
    EXPECT_EQ(mail["defects"], "0");
    EXPECT_EQ(mail["header.Subject"], "Over TLS");
    ASSERT_EQ(mail.payloads.size(), 1u);
    EXPECT_EQ(mail.payloads[0], "Sent encrypted.\r\n");
  }

  static TempDir* dir_;
  static Certificate local_;
  static Certificate other_;
  static std::map<std::string, std::unique_ptr<SmtpServer>> servers_;
  RegistrySandbox registry_;
};

TempDir* SmtpTlsTest::dir_ = nullptr;
Certificate SmtpTlsTest::local_;
Certificate SmtpTlsTest::other_;
std::map<std::string, std::unique_ptr<SmtpServer>> SmtpTlsTest::servers_;

TEST_F(SmtpTlsTest, StartTlsOfferedIsUsedAndEhloIsSaidAgainBeforeTheLogin) {
  SmtpServer& server = Server("starttls");
  const size_t before = server.Received().size();
  RecordingSmtp smtp;
  smtp.authUser = kUser;
  smtp.authPassword = kPassword;
  // Trusting the self-signed certificate is what lets the upgraded connection verify.
  smtp.caFile = local_.cert;
  ASSERT_TRUE(smtp.Connect(server.Address())) << smtp.TlsError();
  EXPECT_TRUE(smtp.IsEncrypted());
  CMailMessage message = Message();
  EXPECT_EQ(smtp.SendMessage(message), 0);
  smtp.Close();
  const std::vector<std::string> commands = smtp.Commands();
  ASSERT_GE(commands.size(), 5u);
  // After the greeting and the first EHLO come STARTTLS, then a second EHLO inside TLS, and only
  // then the login.
  EXPECT_EQ(commands[2], "STARTTLS");
  EXPECT_EQ(commands[3].substr(0, 5), "EHLO ");
  EXPECT_EQ(commands[4], "AUTH LOGIN");
  EXPECT_TRUE(smtp.failures.empty());
  ExpectArrivedIntact(server, before);
}

TEST_F(SmtpTlsTest, ImplicitTlsSpeaksTlsFromTheFirstByte) {
  SmtpServer& server = Server("implicit");
  const size_t before = server.Received().size();
  RecordingSmtp smtp;
  smtp.authUser = kUser;
  smtp.authPassword = kPassword;
  smtp.security = SmtpSecurity::kImplicitTls;
  smtp.caFile = local_.cert;
  ASSERT_TRUE(smtp.Connect(AddressAs("localhost", server))) << smtp.TlsError();
  EXPECT_TRUE(smtp.IsEncrypted());
  CMailMessage message = Message();
  EXPECT_EQ(smtp.SendMessage(message), 0);
  smtp.Close();
  const std::vector<std::string> commands = smtp.Commands();
  ASSERT_GE(commands.size(), 3u);
  EXPECT_EQ(commands[0], "<greeting>");
  EXPECT_EQ(commands[2], "AUTH LOGIN");  // no STARTTLS inside TLS
  EXPECT_TRUE(smtp.failures.empty());
  ExpectArrivedIntact(server, before);
}

struct RefusalCase {
  const char* name;
  const char* server;
  const char* host;       // as the site names the server
  SmtpSecurity security;
  const Certificate* trusted;  // the extra CA file; null for none
  const char* told;       // what the user reads
};

// Each refusal ends the connection before a login or a message went out.
TEST_F(SmtpTlsTest, ACertificateOrServerThatCannotBeTrustedIsRefusedWithAClearMessage) {
  // The first case requires TLS from a plain server that offers none. The second trusts the other
  // certificate but reaches its server as localhost. The last two trust nothing extra, so the
  // self-signed certificate fails both through STARTTLS and through implicit TLS.
  const RefusalCase cases[] = {
      {"required but not offered", "plain", "127.0.0.1", SmtpSecurity::kTlsRequired, &local_,
       "the secure connection (TLS) with %s failed: the server does not offer TLS (STARTTLS), "
       "and the SMTP settings require it."},
      {"certificate for another host name", "starttls other name", "localhost",
       SmtpSecurity::kTlsWhenOffered, &other_,
       "the secure connection (TLS) with %s failed: the server's certificate could not be "
       "verified: hostname mismatch."},
      {"certificate nobody vouches for", "starttls", "localhost", SmtpSecurity::kTlsWhenOffered,
       nullptr,
       "the secure connection (TLS) with %s failed: the server's certificate could not be "
       "verified: self-signed certificate."},
      {"implicit TLS, unknown issuer", "implicit", "127.0.0.1", SmtpSecurity::kImplicitTls, nullptr,
       "the secure connection (TLS) with %s failed: the server's certificate could not be "
       "verified: self-signed certificate."},
  };
  for (const RefusalCase& c : cases) {
    SCOPED_TRACE(c.name);
    SmtpServer& server = Server(c.server);
    const size_t before = server.Received().size();
    SendMailFields fields;
    fields.to = "support@vendor.example";
    fields.from = "site@dealer.example";
    fields.serverAddress = AddressAs(c.host, server);
    fields.userId = kUser;
    fields.password = kPassword;
    fields.security = c.security;
    if (c.trusted != nullptr) fields.caFile = c.trusted->cert;
    // SendMail runs the whole send, and failedStep records where it stopped.
    const SendMailResult result = SendMail(fields);
    EXPECT_EQ(result.failedStep, SendMailStep::kTls);
    std::string told = c.told;
    // The expected text names the address as the site gave it, host name included.
    told.replace(told.find("%s"), 2, fields.serverAddress);
    EXPECT_EQ(DescribeSendMailResult(result), "The mail was not sent: " + told);
    // Nothing arrived, so each refusal came before any message went out.
    EXPECT_EQ(server.Received().size(), before);
  }
}

// A plain server answers the handshake with its greeting; the reason is the
// TLS library's own words, so only the step is the same on every system.
TEST_F(SmtpTlsTest, ImplicitTlsWithAPlainServerFailsTheHandshakeAndSendsNothing) {
  SmtpServer& server = Server("plain");
  const size_t before = server.Received().size();
  SendMailFields fields;
  fields.to = "support@vendor.example";
  fields.from = "site@dealer.example";
  fields.serverAddress = server.Address();
  fields.userId = kUser;
  fields.password = kPassword;
  fields.security = SmtpSecurity::kImplicitTls;
  fields.caFile = local_.cert;
  const SendMailResult result = SendMail(fields);
  EXPECT_EQ(result.failedStep, SendMailStep::kTls);
  const std::string told = DescribeSendMailResult(result);
  const std::string expected = "The mail was not sent: the secure connection (TLS) with " + fields.serverAddress +
                               " failed: the TLS handshake failed: ";
  // Only the start of the text is fixed. The rest is whatever the TLS library reports.
  EXPECT_EQ(told.rfind(expected, 0), 0u) << told;
  // At least two characters follow the prefix, so the library's reason is not empty.
  EXPECT_GT(told.size(), expected.size() + 1) << told;
  EXPECT_EQ(server.Received().size(), before);
}

#ifndef _WIN32
// OpenSSL's way to name the system's store; Schannel reads Windows' own.
TEST_F(SmtpTlsTest, TheSystemTrustStoreIsReadFromSslCertFile) {
  SmtpServer& server = Server("starttls");
  // Set for this Connect only, with no caFile, so the certificate can be trusted only through the
  // variable.
  setenv("SSL_CERT_FILE", local_.cert.c_str(), 1);
  RecordingSmtp smtp;
  const bool connected = smtp.Connect(AddressAs("localhost", server));
  // Unset before the assertion, so that an early return cannot leave it set for later tests.
  unsetenv("SSL_CERT_FILE");
  ASSERT_TRUE(connected) << smtp.TlsError();
  EXPECT_TRUE(smtp.IsEncrypted());
  smtp.Close();
}
#endif

TEST_F(SmtpTlsTest, AnUnreadableCaFileIsSaid) {
  RecordingSmtp smtp;
  // A file that was never written.
  smtp.caFile = dir_->File("missing.pem");
  EXPECT_FALSE(smtp.Connect(Server("starttls").Address()));
  // The unreadable file is reported as a failure of the TLS step, and TlsError starts with the
  // path in quotes.
  EXPECT_EQ(smtp.Step(), SmtpStep::kTls);
  EXPECT_EQ(smtp.TlsError().rfind("the CA certificate file \"" + smtp.caFile + "\" could not be read", 0), 0u)
      << smtp.TlsError();
}

}  // namespace
