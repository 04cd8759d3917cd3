// The INI reader: the first line names a section, the second a key, the rest
// is the file. Reads never fail; a number is read the GetPrivateProfileInt way.
#include "fuzz_check.h"
#include "platform/ini.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<std::string> lines = InputLines(data, size);
  std::string section = lines[0];
  std::string key = lines.size() > 1 ? lines[1] : "";
  std::string text;
  for (size_t i = 2; i < lines.size(); ++i) text += lines[i] + "\n";

  platform::IniText ini(text);
  std::string value = ini.ReadString(section, key, "\x01" "default");
  int number = ini.ReadInt(section, key, -7);
  if (value == "\x01" "default") {
    FUZZ_CHECK(number == -7);
  } else {
    FUZZ_CHECK(number == platform::ParseProfileInt(value));
  }
  platform::ParseProfileInt(InputText(data, size));
  return 0;
}
