#pragma once
// Watches the DVR's video directories for finished recordings.
#include <array>
#include <atomic>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "common/thread_annotations.h"
#include "dvr/dvr_keys.h"
#include "platform/directory_watch.h"
#include "platform/file.h"
#include "platform/thread.h"

class CKVVideoDirMonitor {
 public:
  CKVVideoDirMonitor();
  virtual ~CKVVideoDirMonitor();
  CKVVideoDirMonitor(const CKVVideoDirMonitor&) = delete;
  CKVVideoDirMonitor& operator=(const CKVVideoDirMonitor&) = delete;

  // Reads the DVR's directory list and watches it; false when nothing is
  // watched.
  bool Start();
  // Ends the worker and closes every directory.
  void Stop();
  // Appends one element per camera whose latest recording changed.
  bool WriteKVVideoStatus(platform::File& reportFile);
  // Tells whether the report last written reached the server; if not, its
  // recordings are written again by the next report.
  void ReportDelivered(bool delivered);
  void SetReload();
  // Re-reads the directory list when told to and restarts the watch if it changed.
  void CheckVideoDirs();
  int GetVideoDirCount();
  // The directory at index and whether it is being watched.
  std::string GetVideoDir(int index, bool* watched);

  // Records a recording when name (relative to a watched directory) is one.
  static void ProcessVideoFile(const std::string& name);
  // Looks for finished recordings in a directory and its subdirectories and
  // records, per camera, the newest one found if it is newer than what was
  // seen or reported.
  static void ScanForRecordings(const std::string& directory);

 private:
  // The *Locked operations run with dirLock_ held.
  int ReadVideoDirsLocked() REQUIRES(dirLock_);
  bool StartWatchLocked(int count) REQUIRES(dirLock_);
  bool SetupVideoDirMonitoringCompletionPortLocked(int count) REQUIRES(dirLock_);
  bool RequestChangeNotifyOnKVVideoDirsLocked() REQUIRES(dirLock_);
  void StopLocked() REQUIRES(dirLock_);
  void RestartLocked(int count) REQUIRES(dirLock_);
  void CloseHandlesLocked() REQUIRES(dirLock_);
  void WorkerThread();
  // Changes the watch could not report: says once why a directory cannot
  // be watched, and looks into the directory.
  void RecoverLostChanges(const platform::DirectoryWatch& watch,
                          const std::vector<platform::DirectoryWatch::LostChanges>& lost);

  // Guards the directory list, the count and the watches' open state
  // against the Debug Settings dialog's reads. The worker never takes it.
  Mutex dirLock_;
  std::array<platform::DirectoryWatch, kMaxVideoDirectories> watches_;
  int count_ GUARDED_BY(dirLock_) = 0;
  platform::DirectoryChangePort port_;
  std::unique_ptr<platform::Thread> worker_;
  std::array<std::string, kMaxVideoDirectories> paths_ GUARDED_BY(dirLock_);
  // The list the running watch was started with.
  std::array<std::string, kMaxVideoDirectories> knownDirs_;
  std::atomic<bool> reload_{true};
  // Directories (and why) already logged as not watchable; the worker's own.
  std::set<std::pair<std::string, long>> loggedUnwatched_;
};
