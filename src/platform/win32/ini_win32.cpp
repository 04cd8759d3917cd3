// INI files through the system's profile functions, which keep the Windows
// rules themselves. They read a file anew on every call.
#include <vector>

#include "platform/errors.h"
#include "platform/file.h"
#include "platform/ini.h"
#include "platform/win32/windows_api.h"

namespace platform {

namespace {
// The profile functions cut a longer value; the agent's values are short.
constexpr DWORD kProfileValueBuffer = 4096;
}  // namespace

int IniReadInt(const std::string& path, const std::string& section, const std::string& key, int defaultValue) {
  return static_cast<int>(GetPrivateProfileIntA(section.c_str(), key.c_str(), defaultValue, path.c_str()));
}

std::string IniReadString(const std::string& path, const std::string& section, const std::string& key,
                          const std::string& defaultValue) {
  std::vector<char> buffer(kProfileValueBuffer);
  DWORD length = GetPrivateProfileStringA(section.c_str(), key.c_str(), defaultValue.c_str(), buffer.data(),
                                          static_cast<DWORD>(buffer.size()), path.c_str());
  return std::string(buffer.data(), length);
}

bool IniWriteString(const std::string& path, const std::string& section, const std::string& key,
                    const std::string& value) {
  // A file that exists but cannot be read is left as it is.
  if (FileExists(path)) {
    File probe;
    if (!probe.Open(path, File::Access::kRead, File::Disposition::kOpenExisting, File::Share::kShared)) {
      return false;
    }
  }
  if (WritePrivateProfileStringA(section.c_str(), key.c_str(), value.c_str(), path.c_str())) return true;
  SetLastErrorCode(LastErrorCode());
  return false;
}

}  // namespace platform
