// The SMTP password is kept only encrypted. Its cipher text is as long as the
// password and is stored as a string value, byte for byte; a cipher text that
// holds a zero byte would be cut there, so such a one is stored whole as
// binary data under the same name.
#include <cstring>

#include "config/settings.h"
#include "crypto/smtp_password.h"
#include "platform/registry.h"

namespace {
constexpr char kPasswordValue[] = "Password";
constexpr char kSecurityValue[] = "Security";
constexpr char kCaFileValue[] = "CA Certificate File";
constexpr uint32_t kSecurityWhenOffered = 0;
constexpr uint32_t kSecurityRequired = 1;
constexpr uint32_t kSecurityImplicit = 2;
}  // namespace

uint32_t CSettings::GetSmtpSecurity() {
  const uint32_t value = ReadRegDWORD(kSectionSmtp, kSecurityValue, kSecurityWhenOffered);
  return value > kSecurityImplicit ? kSecurityRequired : value;
}

std::string CSettings::GetSmtpCaFile() {
  std::string path;
  ReadRegString(kSectionSmtp, kCaFileValue, path);
  return path;
}

std::string CSettings::GetSmtpPassword() {
  platform::RegistryKey key;
  platform::RegValue value;
  if (key.Open(platform::Hive::kLocalMachine, kSettingsBaseKey + std::string(kSectionSmtp),
               platform::RegAccess::kRead) != 0 ||
      key.QueryValue(kPasswordValue, &value) != 0) {
    return std::string();
  }
  std::string stored = value.data;
  if (value.type != platform::kRegBinary) ReadRegString(kSectionSmtp, kPasswordValue, stored);
  return DecryptSmtpPassword(stored);
}

void CSettings::SetSmtpPassword(const std::string& password) {
  std::string cipher = EncryptSmtpPassword(password);
  if (cipher.empty() && !password.empty()) {
    // Keep what is stored rather than replace a password by nothing.
    LogPrintf("CSettings::SetSmtpPassword() Error: the password could not be encrypted.");
    return;
  }
  if (std::memchr(cipher.data(), '\0', cipher.size())) {
    WriteRegBinary(kSectionSmtp, kPasswordValue, cipher);
  } else {
    WriteRegString(kSectionSmtp, kPasswordValue, cipher);
  }
}
