#pragma once
// Watches the DVR's status directory and reports its camera count and masks.
#include <memory>
#include <mutex>
#include <string>

#include "common/thread_annotations.h"
#include "dvr/dvr_keys.h"
#include "platform/directory_watch.h"
#include "platform/file.h"
#include "platform/thread.h"

class CKVStatusDirMonitor {
 public:
  // Reads the status file once, if the DVR's server path leads to it.
  CKVStatusDirMonitor();
  virtual ~CKVStatusDirMonitor();
  CKVStatusDirMonitor(const CKVStatusDirMonitor&) = delete;
  CKVStatusDirMonitor& operator=(const CKVStatusDirMonitor&) = delete;

  bool Start();
  // Ends the worker and closes the watch; the values read so far remain.
  void Stop();
  // Appends the status elements whose values changed since the last report.
  bool WriteKVSysStatus(platform::File& reportFile);
  // Tells whether the report last written reached the server; if not, its
  // status elements are written again by the next report.
  void ReportDelivered(bool delivered);

  // Re-reads the status when name (relative to the status directory) is the
  // status file; either way the status counts as changed.
  void ProcessStatusFile(const std::string& name);
  // True when the status may have changed since the last report.
  bool HasChanged();
  const std::string& StatusDirectory() const { return statusDir_; }

 private:
  void Init();
  bool GetStatusDirPath();
  bool SetupStatusDirMonitoringCompletionPort();
  bool RequestChangeNotifyOnKVStatusDir();
  void CloseHandles();
  void WorkerThread();

  // Guards the values and changed: the worker's update and the report's
  // read-and-clear happen under it, so a report sees one whole status.
  Mutex lock_;
  int cameraCount_ GUARDED_BY(lock_) = 0;
  int onOff_[kCameraCount] GUARDED_BY(lock_) = {};
  int signal_[kCameraCount] GUARDED_BY(lock_) = {};
  bool changed_ GUARDED_BY(lock_) = true;

  std::unique_ptr<platform::Thread> worker_;
  platform::DirectoryChangePort port_;
  platform::DirectoryWatch watch_;
  std::string statusDir_;
};
