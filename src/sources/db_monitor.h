#pragma once
// The database agent's data sources: the new rows of its tables since the
// last report that reached the server.
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "common/thread_annotations.h"
#include "platform/file.h"
#include "sources/monitored_table.h"
#include "sources/source_settings.h"
#include "sources/table_positions.h"

namespace odbc {
class OdbcConnection;
class OdbcCursor;
}  // namespace odbc

class CDBMonitor {
 public:
  CDBMonitor();
  virtual ~CDBMonitor();
  CDBMonitor(const CDBMonitor&) = delete;
  CDBMonitor& operator=(const CDBMonitor&) = delete;

  // Appends the source labels and one line per new row to the open report.
  // False when the pass was skipped (data source not listed, no connection).
  bool ProcessSource(platform::File& reportFile);
  // Stores the positions reached; called only once the server has the report.
  bool SaveTblRecCountToReg();

 private:
  bool ReadSourceSettings();
  bool IsDataSourceListed() const;
  bool ODBCStart(const std::string& dataSourceName);
  bool ODBCStop();
  bool QMXStart();
  bool QMXStop();
  void RunPass(platform::File& reportFile);

  // The table list and the reading of the tables.
  bool GetTableNames();
  bool ReadTableList();
  bool AppendListedTables(int nameColumn, int limitColumn, std::vector<MonitoredTable>* listed);
  void MergeTableList(std::vector<MonitoredTable> listed, bool complete);
  bool UseFixedTableList();
  bool LoadRecordCounts();
  bool QueryTables(platform::File& reportFile);
  bool QMXQueryTransactions(const std::string& table, const std::string& element, size_t i,
                            platform::File& reportFile);
  bool QMXQueryTable(const std::string& table, const std::string& element, size_t i, platform::File& reportFile);
  bool WriteTableRows(const std::string& table, const std::string& element, size_t i, platform::File& reportFile);
  bool SaveLastTransSent(size_t i, const std::string& lastKeyText);

  // Window positioning of the incremental read.
  enum class KeyLookup { kFound, kNone, kFailed };
  KeyLookup SmallestKeyAbove(const std::string& table, const std::string& keyColumn, const int32_t* position,
                             int32_t* key);
  bool OpenWindow(const std::string& table, const std::string& keyColumn, int32_t position, uint32_t width);
  bool WriteLine(platform::File& reportFile, const std::string& line);
  void CloseCursor();

  std::vector<MonitoredTable> tables_;
  // The table list was read to its end (or is the fixed one); until then it
  // is read again at each pass.
  bool tableListComplete_ = false;
  TablePositionStore positions_;
  SourceSettings settings_;
  std::string queryText_;  // the query last opened on the cursor, as the log quotes it
  std::unique_ptr<odbc::OdbcConnection> connection_;
  std::unique_ptr<odbc::OdbcCursor> cursor_;
  // What the last pass read and put in the report; only that may be stored.
  bool passToStore_ = false;
  // One database pass at a time, whichever thread runs the report cycle.
  Mutex passLock_;
};
