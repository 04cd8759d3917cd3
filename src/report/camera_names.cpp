#include "report/camera_names.h"

#include <array>
#include <mutex>
#include <string>

#include "common/strformat.h"
#include "config/settings.h"
#include "common/strings.h"
#include "common/thread_annotations.h"
#include "dvr/dvr_keys.h"
#include "platform/errors.h"
#include "platform/registry.h"
#include "platform/registry_text.h"

namespace {

constexpr size_t kMaxLoggedMessage = 255;

struct CameraNameCache {
  Mutex lock;
  // The names the latest report holds, and those the server is known to have.
  std::array<std::string, kCameraCount> names GUARDED_BY(lock);
  std::array<std::string, kCameraCount> delivered GUARDED_BY(lock);
  // A name that changed but could not be written since the last settling.
  bool unwritten GUARDED_BY(lock) = false;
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
    } else {
      cache.unwritten = true;
      std::string message = platform::ErrorMessage(platform::LastErrorCode()).substr(0, kMaxLoggedMessage);
      TheSettings().LogPrintf("CVantor::WriteCameraNames() Error: Camera %d: %s", camera, message.c_str());
    }
  }
}

bool SettleCameraNames(bool delivered) {
  CameraNameCache& cache = Cache();
  MutexLock guard(cache.lock);
  bool undelivered = cache.names != cache.delivered;
  bool unwritten = cache.unwritten;
  cache.unwritten = false;
  if (delivered) {
    cache.delivered = cache.names;
  } else {
    cache.names = cache.delivered;
  }
  // A name left out of a report is still to be sent, whether or not the
  // report without it arrived.
  return (!delivered && undelivered) || unwritten;
}

void ClearCameraNameCache() {
  CameraNameCache& cache = Cache();
  MutexLock guard(cache.lock);
  for (std::string& name : cache.names) name.clear();
  for (std::string& name : cache.delivered) name.clear();
  cache.unwritten = false;
}
