/*
 * Watches up to ten video directories read from the registry, and passes each recording name it
 * recognizes to the video report. Start and CheckVideoDirs read the list under dirLock_ and open
 * one DirectoryWatch per directory on one shared completion port. They then start a worker that
 * waits on that port. Each watch's address serves as its completion key, and key 0 is the stop
 * packet. Changes a watch could not deliver are made up for by scanning the directory for the
 * newest recording of each camera. SetReload only raises a flag; CheckVideoDirs acts on it and
 * restarts the watch when the list differs.
 */
#include "dvr/kv_video_dir_monitor.h"

#include <filesystem>
#include <system_error>

#include "common/strformat.h"
#include "config/settings.h"
#include "dvr/trace_error.h"
#include "dvr/video_file_name.h"
#include "dvr/video_report.h"
#include "platform/errors.h"
#include "platform/paths.h"
#include "platform/registry.h"
#include "platform/registry_text.h"

namespace {

constexpr uint32_t kWorkerStopWaitMs = 300000;
constexpr uint32_t kVideoChangeFilter = platform::kNotifyFileName;

}  // namespace

CKVVideoDirMonitor::CKVVideoDirMonitor() = default;

CKVVideoDirMonitor::~CKVVideoDirMonitor() { Stop(); }

// Every slot is cleared first, so directories beyond the new count never keep stale paths. The
// result is 0 without the key, 1 (the default directory) when the key holds no count, and
// otherwise the count capped at ten.
int CKVVideoDirMonitor::ReadVideoDirsLocked() {
  for (std::string& path : paths_) path.clear();
  platform::RegistryKey key;
  if (key.Open(platform::Hive::kCurrentUser, kDiskUsageKey, platform::RegAccess::kRead) != platform::kErrSuccess) {
    return 0;
  }
  uint32_t total = 0;
  // QueryValue may write at most size bytes, here the four bytes of the count.
  uint32_t size = sizeof total;
  uint32_t type = 0;
  if (key.QueryValue(kTotalVideoPathValue, &type, &total, &size) != platform::kErrSuccess) {
    paths_[0] = kDefaultVideoDirectory;
    return 1;
  }
  // The monitor holds ten directories; a larger count means the first ten.
  int count = total > static_cast<uint32_t>(kMaxVideoDirectories) ? kMaxVideoDirectories : static_cast<int>(total);
  for (int i = 0; i < count; ++i) {
    platform::ReadRegistryText(key, StrFormat(kVideoPathValueFormat, static_cast<unsigned>(i)), &paths_[i]);
  }
  return count;
}

bool CKVVideoDirMonitor::Start() {
  MutexLock guard(dirLock_);
  if (worker_) return true;
  int count = ReadVideoDirsLocked();
  // This is the list CheckVideoDirs compares against later. It is recorded even when the watch
  // fails to start, so an unchanged list can be retried.
  knownDirs_ = paths_;
  // An empty list starts nothing and gives false.
  return count != 0 && StartWatchLocked(count);
}

bool CKVVideoDirMonitor::StartWatchLocked(int count) {
  if (!SetupVideoDirMonitoringCompletionPortLocked(count)) return false;
  if (!RequestChangeNotifyOnKVVideoDirsLocked()) {
    CloseHandlesLocked();
    return false;
  }
  auto worker = std::make_unique<platform::Thread>();
  if (!worker->Start([this]() { WorkerThread(); })) {
    CloseHandlesLocked();
    return false;
  }
  worker_ = std::move(worker);
  return true;
}

bool CKVVideoDirMonitor::SetupVideoDirMonitoringCompletionPortLocked(int count) {
  // count_ is set before anything is opened, so RequestChangeNotify, the retry loop and
  // GetVideoDirCount all see the requested count even after a failure.
  count_ = count;
  if (count < 1) return false;
  for (int i = 0; i < count; ++i) {
    if (!watches_[i].Open(paths_[i])) {
      TraceError(platform::LastErrorCode(), "CreateFile() in SetupVideoDirMonitoringCompletionPort()");
      CloseHandlesLocked();
      return false;
    }
    // The port is created along with the first watch, and every later watch is attached to that
    // same port. Each watch's address is its completion key and is never 0, which stays reserved
    // for the stop packet.
    if ((!port_.IsOpen() && !port_.Open()) ||
        !port_.Attach(&watches_[i], reinterpret_cast<uintptr_t>(&watches_[i]))) {
      TraceError(platform::LastErrorCode(), "CreateIoCompletionPort()");
      CloseHandlesLocked();
      return false;
    }
  }
  return true;
}

bool CKVVideoDirMonitor::RequestChangeNotifyOnKVVideoDirsLocked() {
  for (int i = 0; i < count_; ++i) {
    if (!watches_[i].IsOpen()) continue;
    if (!watches_[i].ReadChanges(true, kVideoChangeFilter)) {
      long error = platform::LastErrorCode();
      TheSettings().LogPrintf("RequestChangeNotifyOnKVVideoDirs() Error:%d", static_cast<int>(error));
      TraceError(error, "ReadDirectoryChangesW()");
      return false;
    }
  }
  return true;
}

void CKVVideoDirMonitor::WorkerThread() {
  while (true) {
    uintptr_t key = 0;
    switch (port_.Wait(platform::kInfinite, &key)) {
      case platform::PortWaitResult::kCompleted: {
        if (key == 0) return;  // the stop packet
        // The key is the address given at Attach, so it names the watch whose read completed.
        auto* watch = reinterpret_cast<platform::DirectoryWatch*>(key);
        for (const platform::DirectoryChange& change : watch->TakeChanges()) {
          // Only the new name of a renamed file is handled; other change actions are ignored.
          if (change.action == platform::DirectoryChangeAction::kRenamedNewName) ProcessVideoFile(change.name);
        }
        // Parts of the tree whose changes were lost are scanned before the next read is issued.
        RecoverLostChanges(*watch, watch->TakeLostChanges());
        // The read is re-armed after handling, so the next change in this directory completes on
        // the port again.
        watch->ReadChanges(true, kVideoChangeFilter);
        break;
      }
      case platform::PortWaitResult::kTimeout:
        break;
      case platform::PortWaitResult::kAborted:
        return;
      case platform::PortWaitResult::kFailed:
        TheSettings().LogPrintf("GetQueuedCompletionStatus() Error %d", static_cast<int>(platform::LastErrorCode()));
        return;
    }
  }
}

void CKVVideoDirMonitor::RecoverLostChanges(const platform::DirectoryWatch& watch,
                                            const std::vector<platform::DirectoryWatch::LostChanges>& lost) {
  for (const platform::DirectoryWatch::LostChanges& part : lost) {
    std::string directory =
        part.directory.empty() ? watch.Path() : platform::WithTrailingSeparator(watch.Path()) + part.directory;
    // The insert lets each pair of directory and error be logged once, however often it recurs. An
    // overflow (error 0 at the watch's root) is logged as a diagnostic every time.
    if (part.errorCode != 0 && loggedUnwatched_.insert({directory, part.errorCode}).second) {
      TraceError(part.errorCode, "ReadDirectoryChangesW()");
      TheSettings().LogPrintf("RequestChangeNotifyOnKVVideoDirs() Error:%d: Could not watch %s: %s Its recordings "
                              "are looked for at each report until it can be watched.",
                              static_cast<int>(part.errorCode), directory.c_str(), part.reason.c_str());
    } else if (part.errorCode == 0 && part.directory.empty()) {
      TheSettings().LogPrintf("Diag: RequestChangeNotifyOnKVVideoDirs() -- more changes in %s than could be "
                              "followed; its recordings are looked for instead",
                              directory.c_str());
    }
    // The directory is scanned whatever the cause, so a directory that is lost or not watched
    // still reports its newest recordings.
    ScanForRecordings(directory);
  }
}

void CKVVideoDirMonitor::ProcessVideoFile(const std::string& name) {
  VideoFileName file;
  if (ParseVideoFileName(name, &file)) RecordVideoFile(file);
}

void CKVVideoDirMonitor::ScanForRecordings(const std::string& directory) {
  std::array<VideoFileName, kCameraCount> newest {};
  std::array<bool, kCameraCount> found {};
  std::error_code error;
  namespace fs = std::filesystem;
  // skip_permission_denied and the error_code overloads keep unreadable entries from throwing. The
  // loop stops at the first error instead.
  for (fs::recursive_directory_iterator it(directory, fs::directory_options::skip_permission_denied, error), end;
       !error && it != end; it.increment(error)) {
    VideoFileName file;
    if (!it->is_regular_file(error) || !ParseVideoFileName(it->path().filename().string(), &file)) continue;
    // A camera number outside 0 to 15 would index past the arrays.
    if (file.camera < 0 || file.camera >= kCameraCount) continue;
    // The highest number per camera is kept: files numbered 7 and 12 for camera 3 leave 12.
    if (!found[file.camera] || file.number > newest[file.camera].number) newest[file.camera] = file;
    found[file.camera] = true;
  }
  for (int camera = 0; camera < kCameraCount; ++camera) {
    // One file is reported per camera that has any recording, so a scan reports at most sixteen
    // files.
    if (found[camera]) RecordFoundVideoFile(newest[camera]);
  }
}

bool CKVVideoDirMonitor::WriteKVVideoStatus(platform::File& reportFile) { return WriteVideoElements(reportFile); }

void CKVVideoDirMonitor::ReportDelivered(bool delivered) { SettleVideoElements(delivered); }

// This only raises the flag; the registry is read by the next CheckVideoDirs.
void CKVVideoDirMonitor::SetReload() { reload_ = true; }

void CKVVideoDirMonitor::CheckVideoDirs() {
  MutexLock guard(dirLock_);
  // Subdirectories that could not be watched are tried again each time.
  if (worker_) {
    for (int i = 0; i < count_; ++i) watches_[i].RetryUnwatched();
  }
  // exchange clears the flag in the same step, so a SetReload that arrives while the list is being
  // read triggers another reload on the next call.
  if (!reload_.exchange(false)) return;
  int count = ReadVideoDirsLocked();
  bool same = count == count_;
  // Each slot is compared with SameDirectoryPath rather than as plain text.
  for (int i = 0; same && i < count; ++i) same = platform::SameDirectoryPath(paths_[i], knownDirs_[i]);
  // An unchanged list whose watch failed to start is tried again.
  if (same && (count == 0 || worker_)) return;
  knownDirs_ = paths_;
  RestartLocked(count);
}

void CKVVideoDirMonitor::RestartLocked(int count) {
  // The old worker is ended and every handle is closed before the new list is opened, because the
  // same watches and port are reused.
  StopLocked();
  StartWatchLocked(count);
}

void CKVVideoDirMonitor::Stop() {
  MutexLock guard(dirLock_);
  StopLocked();
}

void CKVVideoDirMonitor::StopLocked() {
  if (worker_) {
    port_.PostStop();
    // The join may time out. Resetting the thread then waits for it to end, which matters because
    // the handles it uses are closed next.
    worker_->JoinFor(kWorkerStopWaitMs);
    worker_.reset();
  }
  CloseHandlesLocked();
}

void CKVVideoDirMonitor::CloseHandlesLocked() {
  // All ten watches are closed, not only the first count_, so none stays open from a longer
  // earlier list.
  for (platform::DirectoryWatch& watch : watches_) watch.Close();
  port_.Close();
}

int CKVVideoDirMonitor::GetVideoDirCount() {
  MutexLock guard(dirLock_);
  return count_;
}

std::string CKVVideoDirMonitor::GetVideoDir(int index, bool* watched) {
  MutexLock guard(dirLock_);
  // Any index below ten is accepted regardless of count_. A slot past the count holds an empty
  // path, and its watch reports as not open.
  bool inRange = index >= 0 && index < kMaxVideoDirectories;
  if (watched) *watched = inRange && watches_[index].IsOpen();
  return inRange ? paths_[index] : std::string();
}
