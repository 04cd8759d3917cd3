#pragma once
// The positions of the monitored tables, kept by the database agent as one
// DWORD value per table (named after it) under HKEY_LOCAL_MACHINE
// "SOFTWARE\Quintrel Technologies, Inc.\Tessiva".
#include <vector>

#include "sources/monitored_table.h"

extern const char kTablePositionsKey[];

// Loads the stored position of every table into recordCount and
// newRecordCount. A table without a stored value keeps its in-memory start,
// and the position it reaches starts from there. Creates the key when it is
// missing.
void LoadTablePositions(std::vector<MonitoredTable>* tables);

// Stores newRecordCount of every table; a value that cannot be written is
// logged and the others are still stored.
void StoreTablePositions(const std::vector<MonitoredTable>& tables);
