// The report thread and the registry change thread of CVantor.
#include "dvr/dvr_settings_watcher.h"
#include "dvr/kv_status_dir_monitor.h"
#include "dvr/kv_video_dir_monitor.h"
#include "report/vantor.h"

void CVantor::StartReporting() {
  videoMonitor_->Start();
  statusMonitor_->Start();
  if (registryThread_.Start([this] { RegistryChangeThread(); })) {
    settingsWatcher_->Start(&registryChangeEvent_);
  }
  reportThread_.Start([this] { WorkCycleThread(); });
}

void CVantor::StopReporting() {
  if (!reportThread_.IsStarted()) return;
  stopEvent_.Set();
  reportThread_.JoinFor(kReportThreadStopWaitMs);
}

void CVantor::WorkCycleThread() {
  successWaitMs_ = workCycleMs_.load();
  for (;;) {
    bool delivered = false;
    try {
      delivered = UploadData();
    } catch (...) {
      // Nothing ends this thread but the stop event; the cycle counts as failed.
    }
    workCycleMs_ = delivered ? successWaitMs_.load() : kRetryWaitMs;
    if (stopEvent_.Wait(workCycleMs_.load())) return;
  }
}

void CVantor::RegistryChangeThread() {
  for (;;) {
    if (platform::WaitForAny({&registryChangeEvent_, &registryStopEvent_}, platform::kInfinite) != 0) return;
    // Reset first, so a change that comes while this one is handled is kept.
    registryChangeEvent_.Reset();
    videoMonitor_->SetReload();
    cameraNamesDirty_ = true;
  }
}
