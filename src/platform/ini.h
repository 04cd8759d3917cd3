#pragma once
// Windows-style INI files: sections and keys without regard to letter case,
// integers read the GetPrivateProfileInt way.
#include <string>

namespace platform {

int IniReadInt(const std::string& path, const std::string& section, const std::string& key,
               int defaultValue);
std::string IniReadString(const std::string& path, const std::string& section,
                          const std::string& key, const std::string& defaultValue);
// Adds or replaces the key, creating the section and the file as needed.
// False, leaving the file as it was, when it exists but cannot be read.
bool IniWriteString(const std::string& path, const std::string& section, const std::string& key,
                    const std::string& value);
// The GetPrivateProfileInt rule: leading blanks, a sign, digits; else 0.
int ParseProfileInt(const std::string& text);

}  // namespace platform
