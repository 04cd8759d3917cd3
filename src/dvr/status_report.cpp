/*
 * Writes the camera count and masks into a report only when they changed. One lock keeps what the
 * latest report holds and what the server is known to have. Settling after delivery either
 * confirms the written values or rolls them back, so the next report writes them again.
 */
#include "dvr/status_report.h"

#include <mutex>

#include "common/strformat.h"
#include "common/thread_annotations.h"
#include "config/settings.h"
#include "platform/errors.h"

namespace {

Mutex reportedLock;
// What the latest report holds, and what the server is known to have.
ReportedStatus reported GUARDED_BY(reportedLock);
ReportedStatus delivered GUARDED_BY(reportedLock);

constexpr size_t kMaxLoggedMessage = 255;

bool WriteElement(platform::File& reportFile, const std::string& element) {
  if (reportFile.AppendWhole(element)) return true;
  std::string message = platform::ErrorMessage(platform::LastErrorCode()).substr(0, kMaxLoggedMessage);
  TheSettings().LogPrintf("CKVStatusDirMonitor::WriteKVSysStatus() Error: %s", message.c_str());
  return false;
}

bool ReportValue(platform::File& reportFile, const char* format, int value, int* last) {
  if (value == *last) return true;
  if (!WriteElement(reportFile, StrFormat(format, value))) return false;
  *last = value;
  return true;
}

}  // namespace

bool WriteStatusElements(const ReportedStatus& status, platform::File& reportFile) {
  MutexLock guard(reportedLock);
  // && stops at the first failed write, so the later elements keep their old reported values and
  // are tried again next time.
  return ReportValue(reportFile, "<CAMERACOUNT> %d </CAMERACOUNT>", status.cameraCount, &reported.cameraCount) &&
         ReportValue(reportFile, "<CAMERAON> %d </CAMERAON>", status.onMask, &reported.onMask) &&
         ReportValue(reportFile, "<SIGNALON> %d </SIGNALON>", status.signalMask, &reported.signalMask);
}

void SettleStatusElements(bool wasDelivered) {
  MutexLock guard(reportedLock);
  if (wasDelivered) {
    delivered = reported;
  } else {
    // For example, a reported onMask of 5 over a delivered 0 falls back to 0, so a status of 5 is
    // written again.
    reported = delivered;
  }
}
