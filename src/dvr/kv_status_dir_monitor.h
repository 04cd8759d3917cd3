#pragma once
// Watches the DVR's status directory and reports its camera count and masks.
#include "platform/file.h"

class CKVStatusDirMonitor {
 public:
  CKVStatusDirMonitor();
  virtual ~CKVStatusDirMonitor();
  CKVStatusDirMonitor(const CKVStatusDirMonitor&) = delete;
  CKVStatusDirMonitor& operator=(const CKVStatusDirMonitor&) = delete;

  bool Start();
  // Appends the status elements whose values changed since the last report.
  bool WriteKVSysStatus(platform::File& reportFile);
};
