#pragma once
// The report cycle controller of one run: it owns the report's sources and
// the server account, and runs the report thread that builds, encrypts and
// uploads one report per work cycle.
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "common/thread_annotations.h"
#include "platform/event.h"
#include "platform/thread.h"
#include "report/account_start.h"
#include "report/report_document.h"
#include "report/server_account.h"

class CDBMonitor;
class CDvrSettingsWatcher;
class CKVStatusDirMonitor;
class CKVVideoDirMonitor;

constexpr uint32_t kDefaultWorkCycleMs = 600000;
constexpr uint32_t kRetryWaitMs = 60000;
constexpr uint32_t kReportThreadStopWaitMs = 600000;

class CVantor {
 public:
  // Creates the sources (none started) and reads the work cycle.
  CVantor();
  // Stops the registry change thread and reporting, then destroys the
  // sources, each stopping what it started.
  virtual ~CVantor();
  CVantor(const CVantor&) = delete;
  CVantor& operator=(const CVantor&) = delete;

  // "Work Cycle" from the agent's key; 600000 ms and false when missing.
  bool ReadWorkCycle();
  // The wait after the last cycle: the work cycle, or 60000 ms while a
  // failed cycle is being retried.
  uint32_t GetWorkCycle() const { return workCycleMs_.load(); }
  // The configured work cycle, the wait after a successful cycle, whatever
  // a retry waits now: what the Debug Settings dialog shows and keeps.
  uint32_t GetConfiguredWorkCycle() const { return successWaitMs_.load(); }
  // Stores the work cycle; successful cycles wait this long from the next
  // one on. True only if it was stored in the existing settings key.
  bool SetWorkCycle(uint32_t milliseconds);

  // The server account (server_account.h).
  bool LoadAccount() { return account_.Load(); }
  bool IsAccountDefaulted() const { return account_.IsDefaulted(); }
  std::string GetServerAddress() const { return account_.GetServerAddress(); }
  std::string GetUserID() const { return account_.GetUserID(); }
  std::string GetPassword() const { return account_.GetPassword(); }
  std::string GetSiteID() const { return account_.GetSiteID(); }
  bool SetAccount(const std::string& server, const std::string& user, const std::string& password,
                  const std::string& site);
  bool SaveAccount(const std::string& server, const std::string& user, const std::string& password,
                   const std::string& site);
  // The start decision of a run (account_start.h).
  AccountStart SettleAccountAtStart() { return ::SettleAccountAtStart(account_); }

  // Starts the video and status monitors, the registry change thread with
  // the DVR settings watcher, and the report thread, whose first cycle runs
  // at once. Called once per run.
  void StartReporting();
  // Ends the report thread: at once while it waits, at the end of the cycle
  // while one runs (waiting at most 600000 ms for it).
  void StopReporting();

  // One whole cycle: true when this cycle's report reached the server. Two
  // cycles never overlap (the report thread's and the Setup dialog's).
  bool UploadData();

  // The steps of a cycle, for UploadData.
  bool XMLStart(const std::string& path);
  bool WriteCameraNames();
  bool XMLEnd();
  bool EncryptXML(const std::string& path);
  bool SendData();

  // The video directories, as the video directory monitor has them.
  int GetVideoDirectoryCount();
  std::string GetVideoDirectory(int index, bool* watched);

 private:
  bool RunCycle();
  // Tells the sources whether the report they wrote reached the server.
  void SettleReport(bool delivered);
  void WorkCycleThread();
  void RegistryChangeThread();

  platform::ManualResetEvent stopEvent_;
  platform::Thread reportThread_;
  std::atomic<uint32_t> workCycleMs_ {kDefaultWorkCycleMs};
  // The wait after a successful cycle: the work cycle taken when reporting
  // started, or the one set since.
  std::atomic<uint32_t> successWaitMs_ {kDefaultWorkCycleMs};
  CReportDocument report_;
  CServerAccount account_;
  platform::ManualResetEvent registryChangeEvent_;
  platform::Thread registryThread_;
  platform::ManualResetEvent registryStopEvent_;
  std::atomic<bool> cameraNamesDirty_ {true};
  // Held for the whole of a cycle.
  Mutex cycleLock_;
  std::unique_ptr<CKVStatusDirMonitor> statusMonitor_;
  std::unique_ptr<CKVVideoDirMonitor> videoMonitor_;
  std::unique_ptr<CDvrSettingsWatcher> settingsWatcher_;
  std::unique_ptr<CDBMonitor> dbMonitor_;
};
