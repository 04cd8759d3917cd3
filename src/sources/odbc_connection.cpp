/*
 * Opens one ODBC 3 connection per Connect and tears it down in Disconnect. Both the destructor and
 * Connect itself call Disconnect first, so an object can be reconnected without keeping old
 * handles. After connecting, it reads the DBMS name once and derives the row-limit style from it;
 * Disconnect returns that style to kStatement.
 */
#include "sources/odbc_connection.h"

#include "platform/odbc_api.h"

#include "sources/odbc_config_library.h"


namespace odbc {

bool AllocateOdbc3Environment(EnvironmentHandle* environment) {
  if (!SQL_SUCCEEDED(environment->Allocate(SQL_NULL_HANDLE))) return false;
  // The version attribute is set before any connection is allocated from the environment; when
  // setting it fails, the environment is freed again.
  SQLRETURN rc = SQLSetEnvAttr(environment->get(), SQL_ATTR_ODBC_VERSION,
                               reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
  if (SQL_SUCCEEDED(rc)) return true;
  environment->Reset();
  return false;
}

OdbcConnection::~OdbcConnection() {
  OdbcError ignored;
  Disconnect(&ignored);
}

bool OdbcConnection::Connect(const std::string& connectionString, const ConnectOptions& options,
                             OdbcError* error) {
  OdbcError ignored;
  Disconnect(&ignored);
  HoldConfigurationLibrary();
  if (!AllocateOdbc3Environment(&environment_)) {
    *error = OdbcError::Other(SQL_ERROR);
    return false;
  }
  SQLRETURN rc = connection_.Allocate(environment_.get());
  if (!SQL_SUCCEEDED(rc)) {
    *error = OdbcError::FromHandle(SQL_HANDLE_ENV, environment_.get(), rc);
    return false;
  }
  // Both are requests a driver may decline; the connection goes ahead
  // without them, as it would on the drivers that ignore them silently.
  SQLSetConnectAttr(connection_.get(), SQL_ATTR_LOGIN_TIMEOUT,
                    reinterpret_cast<SQLPOINTER>(static_cast<SQLULEN>(options.loginTimeoutSeconds)), 0);
  if (options.readOnly) {
    SQLSetConnectAttr(connection_.get(), SQL_ATTR_ACCESS_MODE,
                      reinterpret_cast<SQLPOINTER>(static_cast<SQLULEN>(SQL_MODE_READ_ONLY)), 0);
  }
  // A copy, because SQLDriverConnect takes a writable pointer.
  std::string text = connectionString;
  rc = SQLDriverConnect(connection_.get(), nullptr, reinterpret_cast<SQLCHAR*>(text.data()),
                        static_cast<SQLSMALLINT>(text.size()), nullptr, 0, nullptr, SQL_DRIVER_NOPROMPT);
  if (!SQL_SUCCEEDED(rc)) {
    *error = OdbcError::FromHandle(SQL_HANDLE_DBC, connection_.get(), rc);
    // The handles are freed at once, so a failed Connect holds none and IsConnected stays false.
    connection_.Reset();
    environment_.Reset();
    return false;
  }
  connected_ = true;

  SQLCHAR name[256] = {};
  SQLSMALLINT length = 0;
  // If the name cannot be read, dbmsName_ stays empty, as Disconnect left it, and RowLimitStyleFor
  // gets the empty name.
  if (SQL_SUCCEEDED(SQLGetInfo(connection_.get(), SQL_DBMS_NAME, name, sizeof(name), &length))) {
    dbmsName_ = reinterpret_cast<const char*>(name);
  }
  rowLimitStyle_ = RowLimitStyleFor(dbmsName_);
  return true;
}

bool OdbcConnection::Disconnect(OdbcError* error) {
  bool ok = true;
  if (connected_) {
    SQLRETURN rc = SQLDisconnect(connection_.get());
    if (!SQL_SUCCEEDED(rc)) {
      // A transaction the driver opened on its own keeps the connection;
      // nothing was written, so rolling it back loses nothing.
      *error = OdbcError::FromHandle(SQL_HANDLE_DBC, connection_.get(), rc);
      ok = false;
      SQLEndTran(SQL_HANDLE_DBC, connection_.get(), SQL_ROLLBACK);
      // The second result is not checked: connected_ drops to false and the handles are freed
      // either way.
      SQLDisconnect(connection_.get());
    }
    connected_ = false;
  }
  connection_.Reset();
  environment_.Reset();
  dbmsName_.clear();
  rowLimitStyle_ = RowLimitStyle::kStatement;
  return ok;
}

}  // namespace odbc
