#include "sources/source_settings.h"

#include <optional>

#include "platform/errors.h"
#include "platform/registry.h"

const char kSourceSettingsKey[] = "SOFTWARE\\DB4Trellane";
const char kDefaultDataSourceName[] = "KXD";

namespace {

// Texts are read with a 260-byte buffer, so a value longer than 259 bytes
// cannot be read and counts as missing.
constexpr uint32_t kTextBufferBytes = 260;

std::optional<std::string> ReadText(const platform::RegistryKey& key, const char* name) {
  char buffer[kTextBufferBytes] = {};
  uint32_t type = platform::kRegNone;
  uint32_t size = sizeof(buffer);
  if (key.QueryValue(name, &type, buffer, &size) != platform::kErrSuccess) return std::nullopt;
  if (type != platform::kRegSz && type != platform::kRegExpandSz) return std::nullopt;
  std::string text(buffer, size);
  size_t end = text.find('\0');
  if (end != std::string::npos) text.resize(end);
  return text;
}

}  // namespace

void ReadSourceSettings(SourceSettings* settings) {
  platform::RegistryKey key;
  if (key.Open(platform::Hive::kLocalMachine, kSourceSettingsKey, platform::RegAccess::kRead) !=
      platform::kErrSuccess) {
    settings->dataSourceName = kDefaultDataSourceName;
    settings->accessCtrlSourceName.clear();
    return;
  }
  settings->dataSourceName = ReadText(key, "DSN").value_or(kDefaultDataSourceName);
  settings->accessCtrlSourceName = ReadText(key, "AccessCtrlSource").value_or("");
  settings->posSourceName = ReadText(key, "POS").value_or(kDefaultDataSourceName);
  if (std::optional<std::string> source = ReadText(key, "Source")) settings->posSourceName = *source;
}
