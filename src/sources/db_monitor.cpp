// The database pass of one report cycle: settings, connection, labels, and
// the hand-over of positions once the report reached the server.
#include "sources/db_monitor.h"

#include <exception>

#include "config/settings.h"
#include "platform/errors.h"
#include "sources/odbc_connection.h"
#include "sources/odbc_cursor.h"
#include "sources/source_report_lines.h"
#include "sources/system_data_sources.h"
#include "sources/table_positions.h"

CDBMonitor::CDBMonitor() = default;

CDBMonitor::~CDBMonitor() {
  cursor_.reset();
  connection_.reset();
}

bool CDBMonitor::ProcessSource(platform::File& reportFile) {
  MutexLock guard(passLock_);
  passToStore_ = false;
  try {
    ReadSourceSettings();
    if (!IsDataSourceListed()) return false;
    if (!ODBCStart(settings_.dataSourceName)) return false;
    RunPass(reportFile);
    return true;
  } catch (const std::exception& error) {
    // Nothing escapes into the report cycle; what the pass wrote stays.
    TheSettings().LogPrintf("CDBMonitor::ProcessSource() Error: %s", error.what());
    cursor_.reset();
    ODBCStop();
    return false;
  }
}

void CDBMonitor::RunPass(platform::File& reportFile) {
  WriteLine(reportFile, PosSourceLine(settings_.posSourceName));
  if (!settings_.accessCtrlSourceName.empty()) {
    WriteLine(reportFile, AccessCtrlSourceLine(settings_.accessCtrlSourceName));
  }
  QMXStart();
  if (tables_.empty() || !tableListComplete_) GetTableNames();
  LoadRecordCounts();
  passToStore_ = true;
  QueryTables(reportFile);
  TheSettings().LogPrintf("Diag: ProcessSource() -- QMXStop()");
  QMXStop();
  TheSettings().LogPrintf("Diag: ProcessSource() -- ODBCStop()");
  ODBCStop();
}

bool CDBMonitor::SaveTblRecCountToReg() {
  MutexLock guard(passLock_);
  // Positions reached by an earlier pass whose report never reached the
  // server must not be stored with a report that carried no database part.
  if (!passToStore_) return true;
  try {
    // The server holds these rows now: a registry that cannot store the
    // positions, or give them back (a damaged hive), must not make the next
    // pass resend them.
    positions_.Store(&tables_);
  } catch (const std::exception&) {
    TheSettings().LogPrintf("SaveTblRecCountToReg() Error %d", static_cast<int>(platform::kErrNotEnoughMemory));
  }
  passToStore_ = false;
  return true;
}

bool CDBMonitor::ReadSourceSettings() {
  ::ReadSourceSettings(&settings_);
  return true;
}

bool CDBMonitor::IsDataSourceListed() const { return odbc::IsSystemDataSource(settings_.dataSourceName); }

namespace {

// A failed connect or disconnect: the driver's diagnostics when it gave any,
// else the system's error code under the step's name.
void LogConnectionError(const char* step, const odbc::OdbcError& error) {
  if (error.IsDatabaseError()) {
    TheSettings().LogPrintf("%s %s", error.StateText().c_str(), error.MessageText().c_str());
  } else {
    TheSettings().LogPrintf("%s Unknown Error: Error code %d", step, static_cast<int>(platform::LastErrorCode()));
  }
}

}  // namespace

bool CDBMonitor::ODBCStart(const std::string& dataSourceName) {
  cursor_.reset();
  connection_ = std::make_unique<odbc::OdbcConnection>();
  odbc::OdbcError error;
  if (connection_->Connect("DSN=" + dataSourceName + ";UID=admin", odbc::ConnectOptions{}, &error)) return true;
  LogConnectionError("ODBCStart()", error);
  connection_.reset();
  return false;
}

bool CDBMonitor::ODBCStop() {
  if (!connection_) return true;
  odbc::OdbcError error;
  bool closed = connection_->Disconnect(&error);
  if (!closed) LogConnectionError("ODBCStop()", error);
  connection_.reset();
  return closed;
}

bool CDBMonitor::QMXStart() {
  cursor_ = std::make_unique<odbc::OdbcCursor>();
  odbc::OdbcError error;
  // A statement that could not be made fails each query, which logs it.
  if (connection_) cursor_->Create(*connection_, &error);
  return true;
}

bool CDBMonitor::QMXStop() {
  cursor_.reset();
  return true;
}

void CDBMonitor::CloseCursor() {
  if (cursor_) cursor_->Close();
}

bool CDBMonitor::WriteLine(platform::File& reportFile, const std::string& line) {
  return reportFile.AppendWhole(line);
}
