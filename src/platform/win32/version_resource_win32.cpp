/*
 * Reads a file's product version (not its file version) from its version resource as four 16-bit
 * parts, high word before low. For example, dwProductVersionMS 0x00020005 gives 2 and 5. It
 * returns false when the resource is absent, unreadable or too short.
 */
#include "platform/version_resource.h"

#include <vector>

#include "platform/win32/windows_api.h"

namespace platform {

bool ReadVersionResource(const std::string& path, std::array<uint16_t, 4>* version) {
  DWORD ignored = 0;
  DWORD size = GetFileVersionInfoSizeA(path.c_str(), &ignored);
  if (size == 0) return false;
  std::vector<char> data(size);
  if (!GetFileVersionInfoA(path.c_str(), 0, size, data.data())) return false;
  VS_FIXEDFILEINFO* info = nullptr;
  UINT length = 0;
  if (!VerQueryValueA(data.data(), "\\", reinterpret_cast<void**>(&info), &length) || !info ||
      length < sizeof *info) {
    return false;
  }
  *version = {HIWORD(info->dwProductVersionMS), LOWORD(info->dwProductVersionMS), HIWORD(info->dwProductVersionLS),
              LOWORD(info->dwProductVersionLS)};
  return true;
}

}  // namespace platform
