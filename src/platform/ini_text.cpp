/*
 * Parses INI text line by line. SplitLines breaks the text once, and FindKey walks the lines,
 * tracking whether the current section matches, so IniText's readers only locate a key line and
 * split it again for its value. Section and key names compare without letter case, and the first
 * matching key of the first matching section wins. ReadInt passes the text it finds through the
 * GetPrivateProfileInt rule.
 */
#include <sstream>

#include "common/strings.h"
#include "platform/ini.h"
#include "platform/ini_lines.h"

namespace platform {

namespace ini {

std::string Trim(const std::string& text) {
  size_t begin = text.find_first_not_of(" \t\r\n");
  if (begin == std::string::npos) return std::string();
  size_t end = text.find_last_not_of(" \t\r\n");
  return text.substr(begin, end - begin + 1);
}

std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    // getline drops only the '\n', so a CRLF file leaves a '\r' to strip here; a last line without
    // a newline is still kept, and empty text gives no lines.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

bool IsSectionLine(const std::string& line, std::string* name) {
  std::string trimmed = Trim(line);
  if (trimmed.size() < 2 || trimmed.front() != '[') return false;
  size_t close = trimmed.find(']');
  if (close == std::string::npos) return false;
  *name = Trim(trimmed.substr(1, close - 1));
  return true;
}

bool IsKeyLine(const std::string& line, std::string* key, std::string* value) {
  // The first '=' splits the line, so "a=b=c" gives key "a" and value "b=c"; a line with nothing
  // before the '=' is not a key line.
  size_t equals = line.find('=');
  if (equals == std::string::npos) return false;
  *key = Trim(line.substr(0, equals));
  *value = Trim(line.substr(equals + 1));
  return !key->empty();
}

size_t FindKey(const std::vector<std::string>& lines, const std::string& section,
               const std::string& key, size_t* sectionEnd) {
  bool inSection = false;
  *sectionEnd = std::string::npos;
  for (size_t i = 0; i < lines.size(); ++i) {
    std::string name, foundKey, value;
    if (IsSectionLine(lines[i], &name)) {
      // The next header ends the matching section, so a second section of the same name is never
      // searched.
      if (inSection) return lines.size();
      inSection = EqualsNoCase(name, section);
      if (inSection) *sectionEnd = i + 1;
      continue;
    }
    if (!inSection) continue;
    // *sectionEnd follows the section's last non-blank line, so trailing blank lines fall after
    // it: a header at 2, a key at 3 and a blank at 4 give 4.
    if (!Trim(lines[i]).empty()) *sectionEnd = i + 1;
    if (IsKeyLine(lines[i], &foundKey, &value) && EqualsNoCase(foundKey, key)) return i;
  }
  return lines.size();
}

}  // namespace ini

using ini::FindKey;
using ini::IsKeyLine;
using ini::SplitLines;

int ParseProfileInt(const std::string& text) {
  size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
  long long value = 0;
  while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
    value = value * 10 + (text[i++] - '0');
    // Clamping keeps the accumulator from growing without bound; the 32-bit cast then wraps, so
    // "4294967295" and "-1" both read as -1.
    if (value > 0xFFFFFFFFLL) value = 0xFFFFFFFFLL;
  }
  return static_cast<int>(static_cast<uint32_t>(negative ? -value : value));
}

IniText::IniText(const std::string& text) : lines_(SplitLines(text)) {}

bool IniText::FindValue(const std::string& section, const std::string& key, std::string* value) const {
  size_t sectionEnd = 0;
  size_t at = FindKey(lines_, section, key, &sectionEnd);
  std::string foundKey;
  // FindKey gives only the line index, so the key line is split again here to get its value.
  return at < lines_.size() && IsKeyLine(lines_[at], &foundKey, value);
}

std::string IniText::ReadString(const std::string& section, const std::string& key,
                                const std::string& defaultValue) const {
  std::string value;
  return FindValue(section, key, &value) ? value : defaultValue;
}

int IniText::ReadInt(const std::string& section, const std::string& key, int defaultValue) const {
  std::string value;
  return FindValue(section, key, &value) ? ParseProfileInt(value) : defaultValue;
}

}  // namespace platform
