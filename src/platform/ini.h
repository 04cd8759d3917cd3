#pragma once
// Windows-style INI files: sections and keys without regard to letter case,
// integers read the GetPrivateProfileInt way.
#include <string>
#include <vector>

namespace platform {

// An INI text split into lines once, for reading several values from one
// version of a file that another program rewrites in place.
class IniText {
 public:
  explicit IniText(const std::string& text);
  int ReadInt(const std::string& section, const std::string& key, int defaultValue) const;
  std::string ReadString(const std::string& section, const std::string& key,
                         const std::string& defaultValue) const;

 private:
  bool FindValue(const std::string& section, const std::string& key, std::string* value) const;
  std::vector<std::string> lines_;
};

// Each call reads the file anew; a file that cannot be read gives the default.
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
