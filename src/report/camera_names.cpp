#include "report/camera_names.h"

#include <array>
#include <mutex>
#include <string>

#include "common/strformat.h"
#include "common/strings.h"
#include "common/thread_annotations.h"
#include "dvr/dvr_keys.h"
#include "platform/errors.h"
#include "platform/registry.h"
#include "platform/registry_text.h"

namespace {

struct CameraNameCache {
  Mutex lock;
  // The names the latest report holds, and those the server is known to have.
  std::array<std::string, kCameraCount> names GUARDED_BY(lock);
  std::array<std::string, kCameraCount> delivered GUARDED_BY(lock);
};

CameraNameCache& Cache() {
  static CameraNameCache cache;
  return cache;
}

// The camera's name from the DVR's settings; false when it has none, or one
// too long to read.
bool ReadCameraName(int camera, std::string* name) {
  platform::RegistryKey key;
  return key.Open(platform::Hive::kCurrentUser, StrFormat(kCameraKeyFormat, camera), platform::RegAccess::kRead) ==
             platform::kErrSuccess &&
         platform::ReadRegistryText(key, kCameraNameValue, name) == platform::kErrSuccess && !name->empty();
}

}  // namespace

void WriteChangedCameraNames(platform::File& reportFile) {
  CameraNameCache& cache = Cache();
  MutexLock guard(cache.lock);
  for (int camera = 0; camera < kCameraCount; ++camera) {
    std::string name;
    if (!ReadCameraName(camera, &name) || EqualsNoCase(name, cache.names[camera])) continue;
    // A name that did not reach the report is still to be reported.
    if (reportFile.AppendWhole(StrFormat("<CAMERANAME%d>%s</CAMERANAME%d>", camera, name.c_str(), camera))) {
      cache.names[camera] = name;
    }
  }
}

bool SettleCameraNames(bool delivered) {
  CameraNameCache& cache = Cache();
  MutexLock guard(cache.lock);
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
  MutexLock guard(cache.lock);
  for (std::string& name : cache.names) name.clear();
  for (std::string& name : cache.delivered) name.clear();
}
