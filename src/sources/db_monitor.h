#pragma once
// The database agent's data sources: the new rows of its tables since the
// last report that reached the server.
#include "platform/file.h"

class CDBMonitor {
 public:
  CDBMonitor();
  virtual ~CDBMonitor();
  CDBMonitor(const CDBMonitor&) = delete;
  CDBMonitor& operator=(const CDBMonitor&) = delete;

  // Appends the source labels and one line per new row to the open report.
  bool ProcessSource(platform::File& reportFile);
  // Stores the positions reached; called only once the server has the report.
  bool SaveTblRecCountToReg();
};
