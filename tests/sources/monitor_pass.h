#pragma once
// One database pass of a report cycle, as the report cycle runs it: a new
// report file, ProcessSource, and the positions stored only when the
// report reached the server.
#include <string>
#include <vector>

#include "site_database.h"
#include "sources/db_monitor.h"

enum class Upload { kSucceeded, kFailed };

struct PassResult {
  bool ran = false;     // ProcessSource's result
  std::string report;   // the report file's content
};

PassResult RunPass(CDBMonitor& monitor, const SiteDatabase& site, Upload upload);

// The keys (the ID element) of the rows of one table, in report order.
std::vector<int> RowKeys(const std::string& report, const std::string& table);
// The keys from..to.
std::vector<int> KeyRange(int from, int to);
