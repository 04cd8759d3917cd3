// Typed access to the agent's own registry key and the named settings built
// on it.
#include "config/settings.h"
#include "platform/errors.h"
#include "platform/registry.h"
#include "platform/registry_text.h"

using platform::Hive;
using platform::RegistryKey;

namespace {

// An empty section gives the settings key itself; "Logs" gives kSettingsBaseKey with Logs after
// its closing backslash.
std::string SectionPath(const std::string& section) {
  return section.empty() ? std::string(kSettingsKey) : kSettingsBaseKey + section;
}

// Writers use Create, which also makes the key when it is absent, so a first write to a new
// section succeeds.
bool CreateSection(const std::string& section, RegistryKey* key) {
  return key->Create(Hive::kLocalMachine, SectionPath(section)) == platform::kErrSuccess;
}

// Readers open read-only and never create a key, so a missing section makes every read fall back.
bool OpenSection(const std::string& section, RegistryKey* key) {
  return key->Open(Hive::kLocalMachine, SectionPath(section), platform::RegAccess::kRead) == platform::kErrSuccess;
}

}  // namespace

bool CSettings::WriteRegDWORD(const std::string& section, const std::string& name, uint32_t value) {
  RegistryKey key;
  return CreateSection(section, &key) && key.SetDword(name, value) == platform::kErrSuccess;
}

uint32_t CSettings::ReadRegDWORD(const std::string& section, const std::string& name, uint32_t defaultValue) {
  RegistryKey key;
  // A missing section, a missing value or any query failure yields defaultValue, so a caller
  // cannot tell an absent value from one stored equal to the default.
  if (!OpenSection(section, &key)) return defaultValue;
  uint32_t value = 0;
  // The size goes in as the buffer's capacity, four bytes.
  uint32_t size = sizeof value;
  if (key.QueryValue(name, nullptr, &value, &size) != platform::kErrSuccess) return defaultValue;
  return value;
}

bool CSettings::WriteRegString(const std::string& section, const std::string& name, const std::string& text) {
  RegistryKey key;
  return CreateSection(section, &key) && key.SetString(name, text) == platform::kErrSuccess;
}

size_t CSettings::ReadRegString(const std::string& section, const std::string& name, std::string& text) {
  // Cleared first, so the output is empty whenever the key cannot be opened; the result is the
  // length read, 0 when absent or empty.
  text.clear();
  RegistryKey key;
  if (!OpenSection(section, &key)) return 0;
  platform::ReadRegistryText(key, name, &text);
  return text.size();
}

bool CSettings::WriteRegBinary(const std::string& section, const std::string& name, const std::string& bytes) {
  RegistryKey key;
  return CreateSection(section, &key) &&
         key.SetValue(name, platform::kRegBinary, bytes.data(), static_cast<uint32_t>(bytes.size())) ==
             platform::kErrSuccess;
}

// Defaults to 1, so the log stays on until turned off; any nonzero stored value counts as enabled.
bool CSettings::ReadLogEnabled() { return ReadRegDWORD(kSectionLogs, "Enable Diagnostic Log", 1) != 0; }

bool CSettings::WriteLogEnabled(bool enabled) {
  return WriteRegDWORD(kSectionLogs, "Enable Diagnostic Log", enabled ? 1 : 0);
}

// Kept in kilobytes; 100 when never set.
unsigned CSettings::ReadLogSize() { return ReadRegDWORD(kSectionLogs, "Diagnostic Log Size", 100); }

bool CSettings::WriteLogSize(unsigned kilobytes) {
  return WriteRegDWORD(kSectionLogs, "Diagnostic Log Size", kilobytes);
}

// An absent value reads as an empty string.
std::string CSettings::GetSmtpServer() {
  std::string text;
  ReadRegString(kSectionSmtp, "ServerIP", text);
  return text;
}

void CSettings::SetSmtpServer(const std::string& server) { WriteRegString(kSectionSmtp, "ServerIP", server); }

std::string CSettings::GetSmtpLoginID() {
  std::string text;
  ReadRegString(kSectionSmtp, "LoginID", text);
  return text;
}

void CSettings::SetSmtpLoginID(const std::string& loginId) { WriteRegString(kSectionSmtp, "LoginID", loginId); }
