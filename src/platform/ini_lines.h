#pragma once
// The line rules of an INI text, shared by the parser and the writer of the
// platforms that keep INI files themselves.
#include <string>
#include <vector>

namespace platform::ini {

std::string Trim(const std::string& text);
std::vector<std::string> SplitLines(const std::string& text);
bool IsSectionLine(const std::string& line, std::string* name);
bool IsKeyLine(const std::string& line, std::string* key, std::string* value);
// Finds the key's line in the section; lines.size() when missing. *sectionEnd
// is the line after the section's last line (or npos without the section).
size_t FindKey(const std::vector<std::string>& lines, const std::string& section,
               const std::string& key, size_t* sectionEnd);

}  // namespace platform::ini
