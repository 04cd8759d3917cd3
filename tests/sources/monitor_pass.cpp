/*
 * Runs one monitor pass into a fresh report file and pulls row keys out of report text, so tests
 * can compare a RowKeys list with a KeyRange list.
 */
#include "monitor_pass.h"

#include <gtest/gtest.h>

#include "platform/file.h"

PassResult RunPass(CDBMonitor& monitor, const SiteDatabase& site, Upload upload) {
  PassResult result;
  {
    platform::File report;
    EXPECT_TRUE(report.Open(site.ReportPath(), platform::File::Access::kWrite,
                            platform::File::Disposition::kCreateAlways));
    result.ran = monitor.ProcessSource(report);
  }
  // The inner scope has already closed the report file, and positions are saved only for a
  // succeeded upload, as after a real report reached the server.
  if (upload == Upload::kSucceeded) monitor.SaveTblRecCountToReg();
  result.report = ReadFileText(site.ReportPath());
  return result;
}

std::vector<int> RowKeys(const std::string& report, const std::string& table) {
  std::vector<int> keys;
  const std::string open = "<" + table + "><ID>";
  for (size_t at = report.find(open); at != std::string::npos; at = report.find(open, at + 1)) {
    // stoi stops at the first non-digit, so the text "12</ID>..." after the opening tags gives 12.
    keys.push_back(std::stoi(report.substr(at + open.size())));
  }
  return keys;
}

std::vector<int> KeyRange(int from, int to) {
  std::vector<int> keys;
  for (int key = from; key <= to; ++key) keys.push_back(key);
  return keys;
}
