#include <vector>

#include "platform/errors.h"
#include "platform/file.h"
#include "platform/ini.h"
#include "platform/ini_lines.h"

namespace platform {

using ini::FindKey;
using ini::IsKeyLine;

namespace {

// The file's lines; a missing file has none. False (with the error code
// left as the read set it) when the file exists but cannot be read.
bool ReadLines(const std::string& path, std::vector<std::string>* lines) {
  lines->clear();
  std::string content;
  if (!ReadWholeFile(path, &content)) return LastErrorCode() == kErrFileNotFound;
  *lines = ini::SplitLines(content);
  return true;
}

}  // namespace

namespace {
IniText ReadIniFile(const std::string& path) {
  std::string content;
  return IniText(ReadWholeFile(path, &content) ? content : std::string());
}
}  // namespace

std::string IniReadString(const std::string& path, const std::string& section, const std::string& key,
                          const std::string& defaultValue) {
  return ReadIniFile(path).ReadString(section, key, defaultValue);
}

int IniReadInt(const std::string& path, const std::string& section, const std::string& key, int defaultValue) {
  return ReadIniFile(path).ReadInt(section, key, defaultValue);
}

bool IniWriteString(const std::string& path, const std::string& section, const std::string& key,
                    const std::string& value) {
  // Writing back what could not be read would lose every other section.
  std::vector<std::string> lines;
  if (!ReadLines(path, &lines)) return false;
  size_t sectionEnd = 0;
  size_t at = FindKey(lines, section, key, &sectionEnd);
  std::string entry = key + "=" + value;
  if (at < lines.size()) {
    std::string storedKey, oldValue;
    IsKeyLine(lines[at], &storedKey, &oldValue);
    lines[at] = storedKey + "=" + value;
  } else if (sectionEnd != std::string::npos) {
    lines.insert(lines.begin() + static_cast<long>(sectionEnd), entry);
  } else {
    lines.push_back("[" + section + "]");
    lines.push_back(entry);
  }
  std::string content;
  for (const std::string& line : lines) content += line + "\r\n";
  // Rewritten in place, as the system's profile calls do. A temporary renamed
  // over the file made the file system write the new one out and discard the
  // old one's blocks, milliseconds at each switch of the log's buffers. The
  // file holds small state (the log's buffer index) that is cheap to lose,
  // and a damaged one reads as the defaults.
  File file;
  if (!file.Open(path, File::Access::kWrite, File::Disposition::kOpenAlways)) return false;
  return file.Write(content) && file.Truncate(static_cast<int64_t>(content.size()));
}

}  // namespace platform
