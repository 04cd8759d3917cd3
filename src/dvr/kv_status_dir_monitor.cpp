#include "dvr/kv_status_dir_monitor.h"

#include "common/strformat.h"
#include "common/strings.h"
#include "config/settings.h"
#include "dvr/dvr_paths.h"
#include "dvr/status_report.h"
#include "dvr/trace_error.h"
#include "platform/errors.h"
#include "platform/ini.h"
#include "platform/registry.h"
#include "platform/registry_text.h"

namespace {

// The worker waits for good; Stop's packet ends it long before this, and a
// worker still busy after it is waited for before the handles are closed.
constexpr uint32_t kWorkerStopWaitMs = 300000;
constexpr uint32_t kStatusChangeFilter = platform::kNotifyLastWrite | platform::kNotifyFileName;

// Values read from one version of the status file.
struct StatusValues {
  int cameraCount = 0;
  int readCameras = 0;  // entries below this were read
  int onOff[kCameraCount] = {};
  int signal[kCameraCount] = {};
};

// The DVR rewrites the file in place, so every value comes from the one
// content already read rather than from a read of its own.
StatusValues ReadStatusFile(const std::string& content) {
  platform::IniText status(content);
  StatusValues values;
  values.cameraCount = status.ReadInt("System", "TotalCam", 0);
  for (int i = 0; i < values.cameraCount && i < kCameraCount; ++i) {
    std::string key = StrFormat("Cam%d", i);
    values.onOff[i] = status.ReadInt("OnOff", key, 0);
    values.signal[i] = status.ReadInt("Signal", key, 0);
    values.readCameras = i + 1;
  }
  return values;
}

}  // namespace

CKVStatusDirMonitor::CKVStatusDirMonitor() { Init(); }

CKVStatusDirMonitor::~CKVStatusDirMonitor() { Stop(); }

void CKVStatusDirMonitor::Init() {
  {
    MutexLock guard(lock_);
    for (int i = 0; i < kCameraCount; ++i) onOff_[i] = signal_[i] = 0;
  }
  if (!GetStatusDirPath()) return;
  std::string content;
  if (platform::ReadWholeFile(AppendPath(statusDir_, kStatusFileName), &content)) {
    ProcessStatusFile(kStatusFileName);
  } else {
    TheSettings().LogPrintf("CKVStatusDirMonitor::Init() Error: %d", static_cast<int>(platform::LastErrorCode()));
  }
}

bool CKVStatusDirMonitor::GetStatusDirPath() {
  platform::RegistryKey key;
  long result = key.Open(platform::Hive::kLocalMachine, kDvrServerKey, platform::RegAccess::kRead);
  std::string serverPath;
  if (result == platform::kErrSuccess) result = platform::ReadRegistryText(key, kDvrServerValue, &serverPath);
  if (result != platform::kErrSuccess) {
    TheSettings().LogPrintf("CKVStatusDirMonitor::GetStatusDirPath() Error: %d", static_cast<int>(result));
    return false;
  }
  statusDir_ = StatusDirectoryOf(serverPath);
  return true;
}

bool CKVStatusDirMonitor::Start() {
  if (worker_) return true;
  if (!SetupStatusDirMonitoringCompletionPort()) return false;
  if (!RequestChangeNotifyOnKVStatusDir()) {
    CloseHandles();
    return false;
  }
  auto worker = std::make_unique<platform::Thread>();
  if (!worker->Start([this]() { WorkerThread(); })) {
    CloseHandles();
    return false;
  }
  worker_ = std::move(worker);
  return true;
}

bool CKVStatusDirMonitor::SetupStatusDirMonitoringCompletionPort() {
  if (!GetStatusDirPath()) return false;
  if (!watch_.Open(statusDir_)) {
    TraceError(platform::LastErrorCode(), "CreateFile() in SetupStatusDirMonitoringCompletionPort()");
    CloseHandles();
    return false;
  }
  if (!port_.Open() || !port_.Attach(&watch_, reinterpret_cast<uintptr_t>(&watch_))) {
    TraceError(platform::LastErrorCode(), "CreateIoCompletionPort()");
    CloseHandles();
    return false;
  }
  return true;
}

bool CKVStatusDirMonitor::RequestChangeNotifyOnKVStatusDir() {
  if (!watch_.IsOpen()) {
    TheSettings().LogPrintf("RequestChangeNotifyOnKVStatusDir() : Invalid handle");
    return false;
  }
  // Besides files written in place, a status file replaced whole by a rename
  // is a modified status too.
  if (!watch_.ReadChanges(true, kStatusChangeFilter)) {
    TheSettings().LogPrintf("RequestChangeNotifyOnKVStatusDir() Error %d: ",
                            static_cast<int>(platform::LastErrorCode()));
    return false;
  }
  return true;
}

void CKVStatusDirMonitor::WorkerThread() {
  while (true) {
    uintptr_t key = 0;
    switch (port_.Wait(platform::kInfinite, &key)) {
      case platform::PortWaitResult::kCompleted:
        if (key == 0) return;  // the stop packet
        for (const platform::DirectoryChange& change : watch_.TakeChanges()) {
          if (change.action == platform::DirectoryChangeAction::kModified ||
              change.action == platform::DirectoryChangeAction::kRenamedNewName) {
            ProcessStatusFile(change.name);
          }
        }
        watch_.ReadChanges(true, kStatusChangeFilter);
        break;
      case platform::PortWaitResult::kTimeout:
        break;
      case platform::PortWaitResult::kAborted:
        return;
      case platform::PortWaitResult::kFailed:
        TraceError(platform::LastErrorCode(), "GetQueuedCompletionStatus()");
        return;
    }
  }
}

void CKVStatusDirMonitor::ProcessStatusFile(const std::string& name) {
  if (EqualsNoCase(name, kStatusFileName)) {
    std::string path = AppendPath(statusDir_, kStatusFileName);
    std::string content;
    if (!platform::ReadWholeFile(path, &content)) {
      // A file we cannot read says nothing about the cameras: keep what we know.
      TheSettings().LogPrintf("CKVStatusDirMonitor::ProcessStatusFile() Error %d: ",
                              static_cast<int>(platform::LastErrorCode()));
    } else {
      StatusValues values = ReadStatusFile(content);
      MutexLock guard(lock_);
      cameraCount_ = values.cameraCount;
      // Cameras at or above the count keep their earlier values.
      for (int i = 0; i < values.readCameras; ++i) {
        onOff_[i] = values.onOff[i];
        signal_[i] = values.signal[i];
      }
    }
  }
  MutexLock guard(lock_);
  changed_ = true;
}

bool CKVStatusDirMonitor::HasChanged() {
  MutexLock guard(lock_);
  return changed_;
}

bool CKVStatusDirMonitor::WriteKVSysStatus(platform::File& reportFile) {
  ReportedStatus status;
  {
    MutexLock guard(lock_);
    if (!changed_) return true;
    changed_ = false;
    status.cameraCount = cameraCount_;
    for (int i = 0; i < kCameraCount; ++i) {
      if (onOff_[i] > 0) status.onMask |= 1 << i;
      if (signal_[i] > 0) status.signalMask |= 1 << i;
    }
  }
  if (WriteStatusElements(status, reportFile)) return true;
  // What did not reach the report is still to be reported.
  MutexLock guard(lock_);
  changed_ = true;
  return false;
}

void CKVStatusDirMonitor::ReportDelivered(bool delivered) {
  SettleStatusElements(delivered);
  if (delivered) return;
  MutexLock guard(lock_);
  changed_ = true;
}

void CKVStatusDirMonitor::Stop() {
  if (!worker_) return;
  port_.PostStop();
  if (!worker_->JoinFor(kWorkerStopWaitMs)) {
    TheSettings().LogPrintf("CKVStatusDirMonitor::Stop() Diag: the worker has not ended after %u ms; waiting for it.",
                            static_cast<unsigned>(kWorkerStopWaitMs));
  }
  // The worker reads the port and the watch until it ends, so they are
  // closed only after it has ended (destroying the thread waits for that).
  worker_.reset();
  CloseHandles();
}

void CKVStatusDirMonitor::CloseHandles() {
  watch_.Close();
  port_.Close();
}
