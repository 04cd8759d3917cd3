#pragma once
// The positions of the monitored tables, kept by the database agent as one
// DWORD value per table (named after it) under HKEY_LOCAL_MACHINE
// "SOFTWARE\Quintrel Technologies, Inc.\Tessiva".
#include <set>
#include <vector>

#include "sources/monitored_table.h"

extern const char kTablePositionsKey[];

class TablePositionStore {
 public:
  // Before a pass: stores again what an earlier cycle could not, then loads
  // the stored position of every table into recordCount and newRecordCount
  // (4 bytes, whatever the value's type). A table without a stored value
  // keeps its in-memory start; one whose acknowledged position is still not
  // stored goes on from that. Creates the key when it is missing.
  void Load(std::vector<MonitoredTable>* tables);

  // After the server acknowledged the pass: the positions reached become
  // the tables' positions and are stored, all in one registry write. One the
  // registry refuses is kept in memory and tried again before each pass;
  // each cause is logged once, until everything could be stored again.
  void Store(std::vector<MonitoredTable>* tables);

 private:
  void WriteUnstored(std::vector<MonitoredTable>* tables);

  std::set<long> loggedCauses_;
};
