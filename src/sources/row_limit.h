#pragma once
// "SELECT Top N ..." is Access and SQL Server dialect. For other database
// systems the query runs without the TOP clause, limited to N rows by the
// statement instead, while the text the agent logs stays as written.
#include <cstdint>
#include <string>

namespace odbc {

struct RowLimitedQuery {
  std::string sql;       // the text sent to the driver
  bool limited = false;
  uint64_t maxRows = 0;
};

// True for the database systems (by their SQL_DBMS_NAME) that accept TOP.
bool DbmsAcceptsTop(const std::string& dbmsName);

// Splits "SELECT Top N rest" into "SELECT rest" and N; a query without a
// leading TOP clause is returned unchanged and not limited.
RowLimitedQuery WithoutTopClause(const std::string& sql);

// The LIMIT form, for drivers that cannot limit rows on the statement.
std::string WithLimitClause(const std::string& sql, uint64_t maxRows);

}  // namespace odbc
