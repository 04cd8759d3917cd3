#pragma once
// One connection to a data source through the ODBC driver manager, opened
// without any driver dialog and read-only, and closed when the owner goes.
#include <string>

#include "sources/odbc_error.h"
#include "sources/odbc_handle.h"
#include "sources/row_limit.h"

namespace odbc {

struct ConnectOptions {
  unsigned loginTimeoutSeconds = 15;
  bool readOnly = true;
};

class OdbcConnection {
 public:
  OdbcConnection() = default;
  ~OdbcConnection();
  OdbcConnection(const OdbcConnection&) = delete;
  OdbcConnection& operator=(const OdbcConnection&) = delete;

  // Connects with the connection string; on failure *error says why.
  bool Connect(const std::string& connectionString, const ConnectOptions& options, OdbcError* error);
  // Closes the connection; false (with *error) when the driver refused.
  bool Disconnect(OdbcError* error);
  bool IsConnected() const { return connected_; }

  SQLHANDLE handle() const { return connection_.get(); }
  // SQL_DBMS_NAME as the driver reports it, read once after connecting.
  const std::string& dbmsName() const { return dbmsName_; }
  RowLimitStyle rowLimitStyle() const { return rowLimitStyle_; }
  // For a driver whose DBMS name does not tell its dialect.
  void SetRowLimitStyle(RowLimitStyle style) { rowLimitStyle_ = style; }

 private:
  EnvironmentHandle environment_;
  ConnectionHandle connection_;
  bool connected_ = false;
  std::string dbmsName_;
  RowLimitStyle rowLimitStyle_ = RowLimitStyle::kStatement;
};

}  // namespace odbc
