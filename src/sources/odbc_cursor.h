#pragma once
// The one statement the monitor runs its queries on: a static, read-only,
// scrollable cursor whose values are read whole as character text. A query's
// rows come in blocks through bound buffers where the driver allows it.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "sources/odbc_bound_rows.h"
#include "sources/odbc_connection.h"
#include "sources/odbc_error.h"
#include "sources/odbc_handle.h"

namespace odbc {

constexpr unsigned kQueryTimeoutSeconds = 15;

enum class FetchResult { kRow, kEnd, kError };

class OdbcCursor {
 public:
  OdbcCursor();
  ~OdbcCursor();
  OdbcCursor(const OdbcCursor&) = delete;
  OdbcCursor& operator=(const OdbcCursor&) = delete;

  // Creates the statement on an open connection.
  bool Create(OdbcConnection& connection, OdbcError* error);
  void Release();
  bool IsCreated() const { return statement_.valid(); }

  // Runs a query. A leading "SELECT Top N" is sent without its TOP clause
  // and limited to N rows another way when the database does not accept TOP.
  bool Open(const std::string& sql, OdbcError* error);
  // Asks the catalog whether a table or view of that name (letter case
  // aside, as unquoted SQL names go) exists; false when it cannot tell,
  // which includes a catalog that lists no table at all.
  bool HasTable(const std::string& name, bool* exists, OdbcError* error);
  // Ends the current result; the statement stays for the next query.
  void Close();
  bool IsOpen() const { return open_; }

  // Moves to the next row (the first, right after Open).
  FetchResult MoveNext(OdbcError* error);
  // Rows the cursor has moved onto since Open; drivers need not count them.
  uint64_t RowsPassed() const { return rowsPassed_; }

  int ColumnCount() const { return static_cast<int>(columnNames_.size()); }
  // Column names as the driver reports them for the result.
  const std::vector<std::string>& ColumnNames() const { return columnNames_; }
  // The current row's column (from 0) converted to text, whatever its
  // length; NULL reads as empty text. Columns must be read left to right.
  bool ReadText(int column, std::string* text, OdbcError* error);
  // The same text without a copy where it can: a view into the block's
  // buffer, or into a text of the cursor's own for a long value. It stays
  // valid until the next read or move.
  bool ReadView(int column, std::string_view* text, OdbcError* error);

 private:
  void ConfigureStatement();
  bool ApplyRowLimit(bool limited, uint64_t maxRows);
  bool ReadColumnNames(OdbcError* error);
  void BindRows();
  bool ReadPieces(int column, std::string* text, OdbcError* error);
  OdbcError StatementError(SQLRETURN code) const;

  OdbcConnection* connection_ = nullptr;
  StatementHandle statement_;
  bool open_ = false;
  bool maxRowsWorks_ = true;
  uint64_t currentMaxRows_ = 0;
  uint64_t rowsPassed_ = 0;
  std::vector<std::string> columnNames_;
  std::vector<char> chunk_;
  std::string longValue_;  // a value ReadView could not point into the block for
  SQLUINTEGER getDataExtensions_ = 0;
  std::unique_ptr<BoundRows> boundRows_;  // null: every value by SQLGetData
};

}  // namespace odbc
