/*
 * Keeps, per camera and under one lock, the latest recording and the numbers last reported and
 * delivered. Recording updates latest. Writing appends elements for each camera whose latest
 * differs from lastReported, then advances lastReported. Settling copies lastReported into
 * lastDelivered on delivery, or restores it otherwise, so undelivered cameras differ again and are
 * rewritten.
 */
#include "dvr/video_report.h"

#include <mutex>

#include "common/strformat.h"
#include "common/thread_annotations.h"
#include "config/settings.h"
#include "dvr/dvr_keys.h"
#include "platform/errors.h"

namespace {

struct Recording {
  uint32_t number = 0;
  bool motion = false;
};

Mutex tablesLock;
Recording latest[kCameraCount] GUARDED_BY(tablesLock);
// The numbers the latest report holds, and those the server is known to have.
uint32_t lastReported[kCameraCount] GUARDED_BY(tablesLock);
uint32_t lastDelivered[kCameraCount] GUARDED_BY(tablesLock);

constexpr size_t kMaxLoggedMessage = 255;

std::string CameraElements(int camera, const Recording& recording) {
  // %010u pads to ten digits: number 42 for camera 3 gives <KVCAMERA3> 0000000042 </KVCAMERA3>.
  std::string text = StrFormat("<KVCAMERA%d> %010u </KVCAMERA%d>", camera, recording.number, camera);
  if (recording.motion) text += StrFormat("<KVMDET%d> MDET </KVMDET%d>", camera, camera);
  return text;
}

}  // namespace

void RecordVideoFile(const VideoFileName& file) {
  if (file.camera < 0 || file.camera >= kCameraCount) return;
  MutexLock guard(tablesLock);
  latest[file.camera] = Recording{file.number, file.motion};
}

void RecordFoundVideoFile(const VideoFileName& file) {
  if (file.camera < 0 || file.camera >= kCameraCount) return;
  MutexLock guard(tablesLock);
  // A found file counts only when it is newer than both the latest seen and the last reported
  // number, so a rescan never moves a camera back.
  if (file.number <= latest[file.camera].number || file.number <= lastReported[file.camera]) return;
  latest[file.camera] = Recording{file.number, file.motion};
}

bool WriteVideoElements(platform::File& reportFile) {
  MutexLock guard(tablesLock);
  for (int camera = 0; camera < kCameraCount; ++camera) {
    if (latest[camera].number == lastReported[camera]) continue;
    if (!reportFile.AppendWhole(CameraElements(camera, latest[camera]))) {
      std::string message = platform::ErrorMessage(platform::LastErrorCode()).substr(0, kMaxLoggedMessage);
      TheSettings().LogPrintf("CKVVideoDirMonitor::WriteKVVideoStatus() Error: %s", message.c_str());
      return false;
    }
    lastReported[camera] = latest[camera].number;
  }
  return true;
}

void SettleVideoElements(bool delivered) {
  MutexLock guard(tablesLock);
  for (int camera = 0; camera < kCameraCount; ++camera) {
    if (delivered) {
      lastDelivered[camera] = lastReported[camera];
    } else {
      lastReported[camera] = lastDelivered[camera];
    }
  }
}
