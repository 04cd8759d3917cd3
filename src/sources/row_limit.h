#pragma once
// "SELECT Top N ..." is Access and SQL Server dialect. For other database
// systems the query runs without the TOP clause and limited to N rows in
// their own way, while the text the agent logs stays as written.
#include <cstdint>
#include <string>

namespace odbc {

struct RowLimitedQuery {
  std::string sql;       // the text sent to the driver
  bool limited = false;
  uint64_t maxRows = 0;
};

enum class RowLimitStyle {
  kTop,        // the database takes the query as written
  kLimit,      // "... LIMIT N": the server itself stops after N rows
  kStatement,  // SQL_ATTR_MAX_ROWS, the LIMIT form where a driver refuses it
};

// How a database system, known by its SQL_DBMS_NAME, limits rows.
RowLimitStyle RowLimitStyleFor(const std::string& dbmsName);

// Splits "SELECT Top N rest" into "SELECT rest" and N; a query without a
// leading TOP clause is returned unchanged and not limited.
RowLimitedQuery WithoutTopClause(const std::string& sql);

// The LIMIT form.
std::string WithLimitClause(const std::string& sql, uint64_t maxRows);

}  // namespace odbc
