#include "report/vantor.h"

#include "config/settings.h"
#include "dvr/dvr_settings_watcher.h"
#include "dvr/kv_status_dir_monitor.h"
#include "dvr/kv_video_dir_monitor.h"
#include "platform/errors.h"
#include "platform/file.h"
#include "platform/registry.h"
#include "report/camera_names.h"
#include "report/report_upload.h"
#include "report/site_id.h"
#include "sources/db_monitor.h"

CVantor::CVantor()
    : statusMonitor_(std::make_unique<CKVStatusDirMonitor>()),
      videoMonitor_(std::make_unique<CKVVideoDirMonitor>()),
      settingsWatcher_(std::make_unique<CDvrSettingsWatcher>()),
      dbMonitor_(std::make_unique<CDBMonitor>()) {
  ReadWorkCycle();
}

CVantor::~CVantor() {
  registryStopEvent_.Set();
  registryThread_.JoinFor(platform::kInfinite);
  StopReporting();
  // A cycle that outlived the stop's bound still uses the sources and the
  // report file: they are not destroyed under it.
  reportThread_.JoinFor(platform::kInfinite);
  dbMonitor_.reset();
  settingsWatcher_.reset();
  videoMonitor_.reset();
  statusMonitor_.reset();
}

bool CVantor::ReadWorkCycle() {
  platform::RegistryKey key;
  uint32_t value = 0;
  uint32_t size = sizeof value;
  if (key.Open(platform::Hive::kLocalMachine, kSettingsKey, platform::RegAccess::kRead) != platform::kErrSuccess ||
      key.QueryValue("Work Cycle", nullptr, &value, &size) != platform::kErrSuccess) {
    workCycleMs_ = kDefaultWorkCycleMs;
    successWaitMs_ = kDefaultWorkCycleMs;
    return false;
  }
  workCycleMs_ = value;
  successWaitMs_ = value;
  return true;
}

bool CVantor::SetWorkCycle(uint32_t milliseconds) {
  workCycleMs_ = milliseconds;
  successWaitMs_ = milliseconds;
  platform::RegistryKey key;
  return key.Open(platform::Hive::kLocalMachine, kSettingsKey, platform::RegAccess::kSetValue) ==
             platform::kErrSuccess &&
         key.SetDword("Work Cycle", milliseconds) == platform::kErrSuccess;
}

bool CVantor::SetAccount(const std::string& server, const std::string& user, const std::string& password,
                         const std::string& site) {
  return account_.Set(ServerAccount {server, user, password, site});
}

bool CVantor::SaveAccount(const std::string& server, const std::string& user, const std::string& password,
                          const std::string& site) {
  return CServerAccount::Save(ServerAccount {server, user, password, site});
}

bool CVantor::UploadData() {
  MutexLock cycle(cycleLock_);
  try {
    return RunCycle();
  } catch (...) {
    report_.file().Close();
    // What the unfinished report carried is still to be sent, and its plain
    // text must not stay behind.
    SettleReport(false);
    std::string reportPath;
    account_.Values(&reportPath);
    platform::DeleteFile(reportPath);
    TheSettings().LogPrintf("CVantor::UploadData() Error: The cycle failed unexpectedly (error %d).",
                            static_cast<int>(platform::LastErrorCode()));
    return false;
  }
}

bool CVantor::RunCycle() {
  std::string reportPath;
  const ServerAccount account = account_.Values(&reportPath);
  std::string refusal;
  bool result = false;
  if (!IsPlainSiteID(account.siteID, &refusal)) {
    TheSettings().LogPrintf("XMLStart() Error: %s", refusal.c_str());
  } else if (XMLStart(reportPath)) {
    platform::File& file = report_.file();
    videoMonitor_->WriteKVVideoStatus(file);
    WriteCameraNames();
    statusMonitor_->WriteKVSysStatus(file);
    dbMonitor_->ProcessSource(file);
    if (!XMLEnd()) {
      // An unfinished report is never sent: the server could not read it.
    } else if (!EncryptXML(reportPath)) {
      TheSettings().LogPrintf("CVantor::UploadData() Error: Could not encrypt XML file. Not sending.");
    } else if (!SendReport(account, reportPath)) {
      // The encrypted report stays until the next cycle replaces it, and a
      // pending change of the video directories waits for a delivered one.
      SettleReport(false);
      return false;
    } else {
      dbMonitor_->SaveTblRecCountToReg();
      result = true;
    }
    SettleReport(result);
    platform::DeleteFile(reportPath);
  }
  videoMonitor_->CheckVideoDirs();
  return result;
}

void CVantor::SettleReport(bool delivered) {
  // What a report that never reached the server carried is written again,
  // so an outage loses no recording, status or camera name.
  videoMonitor_->ReportDelivered(delivered);
  statusMonitor_->ReportDelivered(delivered);
  if (SettleCameraNames(delivered)) cameraNamesDirty_ = true;
}

bool CVantor::XMLStart(const std::string& path) { return report_.Start(path, TheSettings().GetVersionText()); }

bool CVantor::WriteCameraNames() {
  // A change that arrives while the names are read sets the mark again.
  if (!cameraNamesDirty_.exchange(false)) return true;
  WriteChangedCameraNames(report_.file());
  return true;
}

bool CVantor::XMLEnd() { return report_.End(); }

bool CVantor::SendData() {
  std::string reportPath;
  const ServerAccount account = account_.Values(&reportPath);
  return SendReport(account, reportPath);
}

int CVantor::GetVideoDirectoryCount() { return videoMonitor_->GetVideoDirCount(); }

std::string CVantor::GetVideoDirectory(int index, bool* watched) {
  return videoMonitor_->GetVideoDir(index, watched);
}
