#include "report/camera_names.h"

#include <array>
#include <cstring>
#include <mutex>
#include <string>

#include "common/strformat.h"
#include "common/strings.h"
#include "platform/errors.h"
#include "platform/registry.h"

namespace {

// Cameras 0 to 15, numbered as the DVR numbers them.
constexpr int kCameras = 16;

// A name is read into a 260-byte buffer, so one of 260 bytes or more does
// not fit and is skipped.
constexpr uint32_t kNameBufferSize = 260;

struct CameraNameCache {
  std::mutex lock;
  // The names the latest report holds, and those the server is known to have.
  std::array<std::string, kCameras> names;
  std::array<std::string, kCameras> delivered;
};

CameraNameCache& Cache() {
  static CameraNameCache cache;
  return cache;
}

// The camera's name from the DVR's settings; false when it has none.
bool ReadCameraName(int camera, std::string* name) {
  platform::RegistryKey key;
  std::string path = StrFormat("SOFTWARE\\Quintrel\\Nolvar\\Camera %d", camera);
  if (key.Open(platform::Hive::kCurrentUser, path, platform::RegAccess::kRead) != platform::kErrSuccess) {
    return false;
  }
  char buffer[kNameBufferSize] = {};
  uint32_t size = sizeof buffer;
  if (key.QueryValue("Camera ID", nullptr, buffer, &size) != platform::kErrSuccess) return false;
  // The size counts the terminating zero: an empty name has a size of 1.
  if (size <= 1) return false;
  name->assign(buffer, strnlen(buffer, sizeof buffer));
  return true;
}

}  // namespace

void WriteChangedCameraNames(platform::File& reportFile) {
  CameraNameCache& cache = Cache();
  std::lock_guard<std::mutex> guard(cache.lock);
  for (int camera = 0; camera < kCameras; ++camera) {
    std::string name;
    if (!ReadCameraName(camera, &name) || EqualsNoCase(name, cache.names[camera])) continue;
    cache.names[camera] = name;
    reportFile.Write(StrFormat("<CAMERANAME%d>%s</CAMERANAME%d>", camera, name.c_str(), camera));
  }
}

bool SettleCameraNames(bool delivered) {
  CameraNameCache& cache = Cache();
  std::lock_guard<std::mutex> guard(cache.lock);
  bool undelivered = cache.names != cache.delivered;
  if (delivered) {
    cache.delivered = cache.names;
  } else {
    cache.names = cache.delivered;
  }
  return !delivered && undelivered;
}

void ClearCameraNameCache() {
  CameraNameCache& cache = Cache();
  std::lock_guard<std::mutex> guard(cache.lock);
  for (std::string& name : cache.names) name.clear();
  for (std::string& name : cache.delivered) name.clear();
}
