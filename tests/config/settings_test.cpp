/*
 * Tests CSettings inside a RegistrySandbox: defaults when no keys exist, writes that create
 * subkeys, the 259-byte limit on texts, the SMTP values including the encrypted password, and the
 * diagnostic log's entry points. StoredValue opens the settings key directly, so a test can see
 * the raw type and bytes CSettings wrote rather than only what it reads back.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "config/rotating_log.h"
#include "config/settings.h"
#include "crypto/smtp_password.h"
#include "platform/file.h"
#include "platform/registry.h"
#include "registry_sandbox.h"
#include "temp_dir.h"

using platform::Hive;

namespace {

platform::RegValue StoredValue(const std::string& subkey, const std::string& name) {
  platform::RegistryKey key;
  platform::RegValue value;
  // Both calls return 0 on success; a failure is recorded by EXPECT and the value is returned as
  // it stands.
  EXPECT_EQ(key.Open(Hive::kLocalMachine, std::string(kSettingsBaseKey) + subkey, platform::RegAccess::kRead), 0);
  EXPECT_EQ(key.QueryValue(name, &value), 0);
  return value;
}

}  // namespace

TEST(Settings, DefaultsWithNoKeysAtAll) {
  RegistrySandbox sandbox;
  CSettings settings;
  EXPECT_TRUE(settings.ReadLogEnabled());
  EXPECT_EQ(settings.ReadLogSize(), 100u);
  // An absent value yields the default passed in.
  EXPECT_EQ(settings.ReadRegDWORD(kSectionNone, "Work Cycle", 600000), 600000u);
  EXPECT_EQ(settings.GetSmtpServer(), "");
  EXPECT_EQ(settings.GetSmtpLoginID(), "");
  EXPECT_EQ(settings.GetSmtpPassword(), "");
}

TEST(Settings, WritesCreateTheSubkeyAndStringsHaveNoTerminator) {
  RegistrySandbox sandbox;
  CSettings settings;
  ASSERT_TRUE(settings.WriteLogSize(64));
  EXPECT_EQ(settings.ReadLogSize(), 64u);
  settings.SetSmtpServer("mail.example:2525");
  // The stored data equals the text exactly, with no trailing zero byte counted in its size.
  EXPECT_EQ(StoredValue("SMTP", "ServerIP").data, "mail.example:2525");
  EXPECT_EQ(settings.GetSmtpServer(), "mail.example:2525");
}

TEST(Settings, TextsOfMoreThan259BytesCountAsMissing) {
  RegistrySandbox sandbox;
  CSettings settings;
  std::string text;
  ASSERT_TRUE(settings.WriteRegString("SMTP", "LoginID", std::string(259, 'l')));
  // ReadRegString returns the length it read; 259 is the longest text accepted.
  EXPECT_EQ(settings.ReadRegString("SMTP", "LoginID", text), 259u);
  ASSERT_TRUE(settings.WriteRegString("SMTP", "LoginID", std::string(260, 'l')));
  // At 260 bytes the value counts as missing: the length is 0 and the out string is emptied.
  EXPECT_EQ(settings.ReadRegString("SMTP", "LoginID", text), 0u);
  EXPECT_EQ(text, "");
}

TEST(Settings, SmtpSecurityAndCaFileAreReadFromTheSmtpKey) {
  RegistrySandbox sandbox;
  CSettings settings;
  EXPECT_EQ(settings.GetSmtpSecurity(), 0u);  // TLS when offered
  EXPECT_EQ(settings.GetSmtpCaFile(), "");
  // 1 and 2 read back as stored, while a value outside them, 7 here, reads back as 1.
  for (const auto& [stored, read] : {std::pair{1u, 1u}, {2u, 2u}, {7u, 1u}}) {
    ASSERT_TRUE(settings.WriteRegDWORD("SMTP", "Security", stored));
    EXPECT_EQ(settings.GetSmtpSecurity(), read) << stored;
  }
  ASSERT_TRUE(settings.WriteRegString("SMTP", "CA Certificate File", "/etc/site/mail-ca.pem"));
  EXPECT_EQ(settings.GetSmtpCaFile(), "/etc/site/mail-ca.pem");
}

TEST(Settings, SmtpPasswordIsStoredEncryptedAndReadBack) {
  RegistrySandbox sandbox;
  sandbox.KeepCryptoProviders();
  CSettings settings;
  settings.SetSmtpPassword("abc");
  platform::RegValue stored = StoredValue("SMTP", "Password");
  EXPECT_EQ(stored.type, platform::kRegSz);
  // The cipher is as long as the password, 3 bytes, and is stored as REG_SZ because it holds no
  // zero byte.
  EXPECT_EQ(stored.data.size(), 3u);
  EXPECT_NE(stored.data, "abc");
  EXPECT_EQ(settings.GetSmtpPassword(), "abc");

  settings.SetSmtpPassword("");
  // An empty password is stored as empty data.
  EXPECT_EQ(StoredValue("SMTP", "Password").data, "");
  EXPECT_EQ(settings.GetSmtpPassword(), "");
}

TEST(Settings, SmtpPasswordWhoseCipherHoldsAZeroIsKeptWhole) {
  RegistrySandbox sandbox;
  sandbox.KeepCryptoProviders();
  // RC4 under a fixed key: a password byte equal to the key stream's byte
  // at its position encrypts to zero.
  const std::string probe(8, 'a');
  std::string stream = EncryptSmtpPassword(probe);
  ASSERT_EQ(stream.size(), probe.size());
  std::string password;
  // stream[i] ^ 'a' is the key-stream byte at i; putting that byte at position i makes its cipher
  // byte zero, and the trailing 'z' puts a byte after the zero. A zero key byte is skipped because
  // the password itself would then hold a zero.
  for (size_t i = 0; i < probe.size() && password.empty(); ++i) {
    char keyByte = static_cast<char>(stream[i] ^ 'a');
    if (keyByte != '\0') password = std::string(i, 'a') + keyByte + "z";
  }
  ASSERT_FALSE(password.empty());
  CSettings settings;
  settings.SetSmtpPassword(password);
  // A cipher with a zero byte inside is stored as REG_BINARY, so the bytes after the zero are
  // kept.
  EXPECT_EQ(StoredValue("SMTP", "Password").type, platform::kRegBinary);
  EXPECT_EQ(settings.GetSmtpPassword(), password);
}

TEST(Settings, DisabledLoggingWritesNothingButViewAndClearStillWork) {
  RegistrySandbox sandbox;
  TempDir logs;
  CSettings settings;
  // Logging is turned off before the log is set up and initialised.
  settings.WriteLogEnabled(false);
  settings.InitDiagnosticLog();
  ASSERT_TRUE(settings.Log().Init("Diagnostic", 100 * 1024, logs.path()));
  EXPECT_FALSE(settings.IsDiagnosticLogEnabled());
  // With logging off, every entry point returns false and no buffer file is created.
  EXPECT_FALSE(settings.LogPrintf("%s", "nothing"));
  EXPECT_FALSE(settings.LogString(1002));
  EXPECT_FALSE(platform::FileExists(logs.File("Diagnostic0.buf")));
  std::string path;
  // No joined log file is offered while logging is off.
  EXPECT_FALSE(settings.GetDiagnosticLogFile(path));

  // Points the viewer at /bin/true, which exits at once with success, so viewing can run in a
  // test.
  setenv("TRELLANE_TEXT_VIEWER", "/bin/true", 1);
  EXPECT_TRUE(settings.ViewDiagnosticLog());
  unsetenv("TRELLANE_TEXT_VIEWER");
  // Viewing still writes the joined Diagnostic.log even though logging is off.
  EXPECT_TRUE(platform::FileExists(logs.File("Diagnostic.log")));
  settings.ClearDiagnosticLog();
}

TEST(Settings, LogEntryPointsAndHeader) {
  RegistrySandbox sandbox;
  TempDir logs;
  CSettings settings;
  settings.InitDiagnosticLog();
  ASSERT_TRUE(settings.Log().Init("Diagnostic", 100 * 1024, logs.path()));
  // Each of the two buffers gets half of the 100 KB size.
  EXPECT_EQ(settings.Log().bufferLimit(), 51200u);
  EXPECT_TRUE(settings.LogString(1002));
  EXPECT_TRUE(settings.LogStringArg(1007, "timed out"));
  std::string path;
  ASSERT_TRUE(settings.GetDiagnosticLogFile(path));
  std::string joined = ReadFileText(path);
  std::string rule(72, '-');
  // The joined file begins with the header: a rule of 72 dashes, then the product's version line.
  EXPECT_EQ(joined.find(rule + "\r\n| Trellane : Version "), 0u) << joined;
  EXPECT_NE(joined.find("] Trellane started.\r\n"), std::string::npos);
  // LogStringArg puts its argument after the message text, separated by ": ".
  EXPECT_NE(joined.find("] Send Data Error: timed out\r\n"), std::string::npos);

  // Setting the log size also changes the stored value that ReadLogSize returns.
  settings.SetDiagnosticLogSize(64);
  EXPECT_EQ(settings.GetDiagnosticLogSize(), 64u);
  EXPECT_EQ(settings.ReadLogSize(), 64u);
}
