// The tables of one database pass: the table list, the incremental window
// read, the whole-table read and the walk that writes the rows.
#include <new>

#include "common/strings.h"
#include "config/settings.h"
#include "platform/errors.h"
#include "sources/db_monitor.h"
#include "sources/odbc_cursor.h"
#include "sources/report_row_batch.h"
#include "sources/source_report_lines.h"
#include "sources/table_positions.h"

namespace {

constexpr size_t kLoggedMessageChars = 253;

// The code the log quotes: the ODBC return code of a failed call the driver
// explained, else the thread's last system error.
int ErrorCode(const odbc::OdbcError& error) {
  return error.IsDatabaseError() ? static_cast<int>(error.returnCode()) : static_cast<int>(platform::LastErrorCode());
}

// The states drivers give a query of a table that does not exist: ODBC 3,
// ODBC 2, and PostgreSQL's own, which psqlODBC passes on.
bool IsMissingTableError(const odbc::OdbcError& error) {
  for (const odbc::DiagnosticRecord& record : error.records()) {
    if (record.state == "42S02" || record.state == "S0002" || record.state == "42P01") return true;
  }
  return false;
}

// The driver's message when it explained the failure, else the system error.
void LogTableListError(const odbc::OdbcError& error) {
  if (error.IsDatabaseError()) {
    TheSettings().LogPrintf("CDBMonitor::GetTableNames() Error: %s", error.MessageText(kLoggedMessageChars).c_str());
  } else {
    TheSettings().LogPrintf("CDBMonitor::GetTableNames() Error #%d", static_cast<int>(platform::LastErrorCode()));
  }
}

int ColumnIndex(const std::vector<std::string>& names, const char* wanted) {
  for (size_t i = 0; i < names.size(); ++i) {
    if (EqualsNoCase(names[i], wanted)) return static_cast<int>(i);
  }
  return -1;
}

}  // namespace

bool CDBMonitor::GetTableNames() {
  queryText_ = "SELECT * FROM tblTables";
  odbc::OdbcError error;
  if (cursor_->Open(queryText_, &error)) {
    bool built = ReadTableList();
    CloseCursor();
    return built;
  }
  CloseCursor();
  // Only a database that has no table list gets the fixed one; a list that
  // exists but could not be read now (a locked file) is tried next pass.
  if (IsMissingTableError(error)) return UseFixedTableList();
  bool exists = true;
  odbc::OdbcError catalogError;
  if (cursor_->HasTable("tblTables", &exists, &catalogError) && !exists) return UseFixedTableList();
  LogTableListError(error);
  return false;
}

bool CDBMonitor::ReadTableList() {
  const std::vector<std::string> columns = cursor_->ColumnNames();
  int nameColumn = ColumnIndex(columns, "TableName");
  int limitColumn = ColumnIndex(columns, "SendLimit");
  if (nameColumn < 0 || limitColumn < 0) {
    // Asked for the two columns by name, the driver says which one the
    // list lacks, in its own words.
    CloseCursor();
    queryText_ = "SELECT TableName, SendLimit FROM tblTables";
    odbc::OdbcError error;
    if (!cursor_->Open(queryText_, &error)) {
      LogTableListError(error);
      return false;
    }
    nameColumn = 0;
    limitColumn = 1;
  }
  std::vector<MonitoredTable> listed;
  bool complete = AppendListedTables(nameColumn, limitColumn, &listed);
  MergeTableList(std::move(listed), complete);
  return complete;
}

bool CDBMonitor::AppendListedTables(int nameColumn, int limitColumn, std::vector<MonitoredTable>* listed) {
  odbc::OdbcError error;
  std::string name, limit;
  for (;;) {
    odbc::FetchResult fetched = cursor_->MoveNext(&error);
    if (fetched == odbc::FetchResult::kEnd) return true;
    // Values are read left to right, whichever column comes first.
    bool read = fetched == odbc::FetchResult::kRow;
    if (read && nameColumn < limitColumn) {
      read = cursor_->ReadText(nameColumn, &name, &error) && cursor_->ReadText(limitColumn, &limit, &error);
    } else if (read) {
      read = cursor_->ReadText(limitColumn, &limit, &error) && cursor_->ReadText(nameColumn, &name, &error);
    }
    if (!read) {
      LogTableListError(error);
      return false;
    }
    if (IsExcludedTable(name)) continue;
    MonitoredTable table;
    table.name = name;
    table.sendLimit = limit.empty() ? 0 : static_cast<uint32_t>(DecimalValue(limit));
    try {
      listed->push_back(std::move(table));
    } catch (const std::bad_alloc&) {
      TheSettings().LogPrintf("CDBMonitor::GetTableNames() Error: %s. Could not assign all tables to CArray.",
                              "Out of memory.");
      return false;
    }
  }
}

void CDBMonitor::MergeTableList(std::vector<MonitoredTable> listed, bool complete) {
  // The tables read so far are read from this pass on. A list cut short is
  // read again at the next pass, so its later tables are not left unread for
  // the life of the monitor; tables known from an earlier read keep their
  // positions, and keep their place even if this read stopped before them.
  for (MonitoredTable& table : listed) {
    for (const MonitoredTable& known : tables_) {
      if (known.name == table.name) {
        table = known;
        break;
      }
    }
  }
  for (MonitoredTable& known : tables_) {
    bool relisted = false;
    for (const MonitoredTable& table : listed) relisted = relisted || table.name == known.name;
    if (!relisted) listed.push_back(std::move(known));
  }
  tables_ = std::move(listed);
  tableListComplete_ = complete;
}

bool CDBMonitor::UseFixedTableList() {
  try {
    tables_ = FixedTableList();
  } catch (const std::bad_alloc&) {
    TheSettings().LogPrintf("CDBMonitor::GetTableNames() Error: %s. Transaction db entries will not be sent.",
                            "Out of memory.");
    return false;
  }
  tableListComplete_ = true;
  return true;
}

bool CDBMonitor::LoadRecordCounts() {
  positions_.Load(&tables_);
  return true;
}

bool CDBMonitor::QueryTables(platform::File& reportFile) {
  for (size_t i = 0; i < tables_.size(); ++i) {
    const std::string table = tables_[i].name;
    if (tables_[i].sendLimit != 0) {
      QMXQueryTransactions(table, table, i, reportFile);
    } else {
      QMXQueryTable(table, table, i, reportFile);
    }
  }
  return true;
}

bool CDBMonitor::QMXQueryTransactions(const std::string& table, const std::string& element, size_t i,
                                      platform::File& reportFile) {
  MonitoredTable& state = tables_[i];
  odbc::OdbcError error;
  queryText_ = "SELECT Top 1 * FROM " + table;
  if (!cursor_->Open(queryText_, &error)) {
    if (error.IsDatabaseError()) {
      TheSettings().LogPrintf("QMXQueryTransactions(): query: %s, error code: %d, error message: %s",
                              queryText_.c_str(), static_cast<int>(error.returnCode()), error.MessageText().c_str());
    } else {
      TheSettings().LogPrintf("QMXQueryTransactions(): Could not open recordset from query: %s , Error code: %d",
                              queryText_.c_str(), static_cast<int>(platform::LastErrorCode()));
    }
    CloseCursor();
    return false;
  }
  odbc::FetchResult fetched = cursor_->MoveNext(&error);
  if (fetched == odbc::FetchResult::kError || cursor_->ColumnCount() == 0) {
    TheSettings().LogPrintf("QMXQueryTransactions(): Could not GetODBCFieldInfo, query: %s , Error code: %d",
                            queryText_.c_str(), ErrorCode(error));
    CloseCursor();
    return false;
  }
  if (fetched == odbc::FetchResult::kEnd) {
    CloseCursor();
    return false;
  }
  const std::string keyColumn = cursor_->ColumnNames()[0];
  CloseCursor();
  const uint32_t width = WindowWidth(state);

  int32_t position = static_cast<int32_t>(state.recordCount);
  if (state.recordCount == 0) {
    // The window starts at the smallest key; a database need not return
    // its rows in key order, so the first row returned may not hold it.
    int32_t firstKey = 0;
    if (SmallestKeyAbove(table, keyColumn, nullptr, &firstKey) != KeyLookup::kFound) return false;
    position = static_cast<int32_t>(static_cast<int64_t>(firstKey) - 1);
    state.recordCount = static_cast<uint32_t>(position);
  }

  if (!OpenWindow(table, keyColumn, position, width)) return false;
  fetched = cursor_->MoveNext(&error);
  if (fetched == odbc::FetchResult::kEnd) {
    // No key in the window: a gap at least as wide as the window. Without
    // a jump to the next key above it the table would never move again.
    CloseCursor();
    int32_t nextKey = 0;
    KeyLookup lookup = SmallestKeyAbove(table, keyColumn, &position, &nextKey);
    if (lookup == KeyLookup::kNone) return true;
    if (lookup == KeyLookup::kFailed) return false;
    position = static_cast<int32_t>(static_cast<int64_t>(nextKey) - 1);
    state.recordCount = static_cast<uint32_t>(position);
    if (!OpenWindow(table, keyColumn, position, width)) return false;
    fetched = cursor_->MoveNext(&error);
  }
  if (fetched == odbc::FetchResult::kError) {
    TheSettings().LogPrintf(
        "QMXQueryTransactions()!: Could not move to first record of recordset, query = %s , error code = %d",
        queryText_.c_str(), ErrorCode(error));
    CloseCursor();
    return false;
  }
  if (fetched == odbc::FetchResult::kRow) WriteTableRows(table, element, i, reportFile);
  CloseCursor();
  return true;
}

CDBMonitor::KeyLookup CDBMonitor::SmallestKeyAbove(const std::string& table, const std::string& keyColumn,
                                                  const int32_t* position, int32_t* key) {
  queryText_ = "SELECT MIN(" + keyColumn + ") FROM " + table;
  if (position) queryText_ += " WHERE " + keyColumn + " > " + std::to_string(*position);
  odbc::OdbcError error;
  std::string text;
  bool read = cursor_->Open(queryText_, &error);
  odbc::FetchResult fetched = read ? cursor_->MoveNext(&error) : odbc::FetchResult::kError;
  if (fetched == odbc::FetchResult::kRow) read = cursor_->ReadText(0, &text, &error);
  CloseCursor();
  if (!read || fetched == odbc::FetchResult::kError) {
    TheSettings().LogPrintf("QMXQueryTransactions()!: Could not open recordset, query = %s , error code = %d",
                            queryText_.c_str(), ErrorCode(error));
    return KeyLookup::kFailed;
  }
  if (fetched == odbc::FetchResult::kEnd || text.empty()) return KeyLookup::kNone;
  // A first key that is not a number starts the window at 0 like any other
  // text (the database decides what lies in it); only a jump over a gap
  // needs a number to land on.
  if (position && !StartsWithNumber(text)) {
    TheSettings().LogPrintf("QMXQueryTransactions(): Could not GetODBCFieldInfo, query: %s , Error code: %d",
                            queryText_.c_str(), static_cast<int>(platform::kErrInvalidData));
    return KeyLookup::kFailed;
  }
  *key = DecimalValue(text);
  return KeyLookup::kFound;
}

bool CDBMonitor::OpenWindow(const std::string& table, const std::string& keyColumn, int32_t position,
                            uint32_t width) {
  // The upper bound is reckoned in 64 bits so a window near the top of the
  // key range does not wrap below its start.
  int64_t upper = static_cast<int64_t>(position) + width;
  queryText_ = "SELECT * FROM " + table + " WHERE " + keyColumn + " > " + std::to_string(position) + " AND " +
               keyColumn + " <= " + std::to_string(upper) + " ORDER BY " + keyColumn;
  odbc::OdbcError error;
  if (cursor_->Open(queryText_, &error)) return true;
  TheSettings().LogPrintf("QMXQueryTransactions()!: Could not open recordset, query = %s , error code = %d",
                          queryText_.c_str(), ErrorCode(error));
  CloseCursor();
  return false;
}

bool CDBMonitor::QMXQueryTable(const std::string& table, const std::string& element, size_t i,
                               platform::File& reportFile) {
  MonitoredTable& state = tables_[i];
  odbc::OdbcError error;
  queryText_ = "SELECT * FROM " + table;
  bool opened = cursor_->Open(queryText_, &error);
  odbc::FetchResult fetched = opened ? cursor_->MoveNext(&error) : odbc::FetchResult::kError;
  if (fetched == odbc::FetchResult::kError) {
    // A result that opened but cannot reach its first row is treated as a
    // failed query of the table.
    if (error.IsDatabaseError()) {
      TheSettings().LogPrintf("QMXQueryTable()!: Could not open recordset, query = %s, error code = %d",
                              queryText_.c_str(), static_cast<int>(error.returnCode()));
    } else {
      TheSettings().LogPrintf("QMXQueryTable()!: Unknown error. Could not open recordset, query = %s, error code = %d",
                              queryText_.c_str(), static_cast<int>(platform::LastErrorCode()));
    }
    CloseCursor();
    return false;
  }
  // A whole table is sent while its stored count is 0, so once only.
  int64_t rowsSeen = static_cast<int64_t>(cursor_->RowsPassed());
  if (fetched == odbc::FetchResult::kRow && static_cast<int32_t>(state.recordCount) < rowsSeen) {
    WriteTableRows(table, element, i, reportFile);
  }
  CloseCursor();
  return true;
}

bool CDBMonitor::WriteTableRows(const std::string& /*table*/, const std::string& element, size_t i,
                                platform::File& reportFile) {
  // The cursor stands on the first row. Any failure ends the walk without
  // moving the position: the whole rows read before it still reach the
  // report and are sent again later.
  const RowLineBuilder builder(element, cursor_->ColumnNames());
  const int columns = cursor_->ColumnCount();
  ReportRowBatch batch(reportFile);
  odbc::OdbcError error;
  std::string keyText;
  std::string_view value;
  for (;;) {
    std::string* line = batch.BeginLine();
    builder.Begin(line);
    for (int column = 0; column < columns; ++column) {
      if (!cursor_->ReadView(column, &value, &error)) {
        batch.Flush();
        return true;
      }
      if (column == 0) keyText.assign(value);
      builder.AddColumn(line, static_cast<size_t>(column), value);
    }
    builder.End(line);
    if (!batch.EndLine()) return true;
    odbc::FetchResult fetched = cursor_->MoveNext(&error);
    if (fetched == odbc::FetchResult::kError) {
      batch.Flush();
      return true;
    }
    if (fetched == odbc::FetchResult::kEnd) break;
  }
  if (!batch.Flush()) return true;
  if (tables_[i].sendLimit != 0) {
    SaveLastTransSent(i, keyText);
  } else {
    tables_[i].newRecordCount = static_cast<uint32_t>(cursor_->RowsPassed());
  }
  return true;
}

bool CDBMonitor::SaveLastTransSent(size_t i, const std::string& lastKeyText) {
  // The walk ends on the last row of the window, so its key is the one the
  // driver would give after a move to the last row.
  tables_[i].newRecordCount = static_cast<uint32_t>(DecimalValue(lastKeyText));
  return true;
}
