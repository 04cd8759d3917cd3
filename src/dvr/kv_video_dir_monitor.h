#pragma once
// Watches the DVR's video directories for finished recordings.
#include <string>

#include "platform/file.h"

class CKVVideoDirMonitor {
 public:
  CKVVideoDirMonitor();
  virtual ~CKVVideoDirMonitor();
  CKVVideoDirMonitor(const CKVVideoDirMonitor&) = delete;
  CKVVideoDirMonitor& operator=(const CKVVideoDirMonitor&) = delete;

  bool Start();
  // Appends one element per camera whose latest recording changed.
  bool WriteKVVideoStatus(platform::File& reportFile);
  void SetReload();
  // Re-reads the directory list when told to and restarts the watch if it changed.
  void CheckVideoDirs();
  int GetVideoDirCount();
  // The directory at index and whether it is being watched.
  std::string GetVideoDir(int index, bool* watched);
};
