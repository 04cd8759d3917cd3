/*
 * Reads the data source name and the two report labels from the settings registry key. A value
 * that is missing, too long or not a string falls back to its default.
 */
#include "sources/source_settings.h"

#include <optional>

#include "platform/errors.h"
#include "platform/registry.h"
#include "platform/registry_text.h"

const char kSourceSettingsKey[] = "SOFTWARE\\DB4Trellane";
const char kDefaultDataSourceName[] = "KXD";

namespace {

// A value too long for the text buffer, or not a string, counts as missing.
std::optional<std::string> ReadText(const platform::RegistryKey& key, const char* name) {
  std::string text;
  uint32_t type = platform::kRegNone;
  if (platform::ReadRegistryText(key, name, &text, &type) != platform::kErrSuccess) return std::nullopt;
  // Only plain and expandable string types are accepted, and the text is returned as read.
  if (type != platform::kRegSz && type != platform::kRegExpandSz) return std::nullopt;
  return text;
}

}  // namespace

void ReadSourceSettings(SourceSettings* settings) {
  platform::RegistryKey key;
  if (key.Open(platform::Hive::kLocalMachine, kSourceSettingsKey, platform::RegAccess::kRead) !=
      platform::kErrSuccess) {
    settings->dataSourceName = kDefaultDataSourceName;
    // posSourceName is deliberately left as it was when the key cannot be opened.
    settings->accessCtrlSourceName.clear();
    return;
  }
  settings->dataSourceName = ReadText(key, "DSN").value_or(kDefaultDataSourceName);
  settings->accessCtrlSourceName = ReadText(key, "AccessCtrlSource").value_or("");
  settings->posSourceName = ReadText(key, "POS").value_or(kDefaultDataSourceName);
  // "Source" overrides "POS" whenever it is present, so "POS" counts only when "Source" is absent.
  if (std::optional<std::string> source = ReadText(key, "Source")) settings->posSourceName = *source;
}
