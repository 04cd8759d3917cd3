/*
 * Runs queries on one statement handle taken from an OdbcConnection that must outlive it. Create
 * allocates and configures the statement, Open or HasTable produce a result, MoveNext with
 * ReadText or ReadView walks it, and Close ends it while keeping the statement. Open rewrites a
 * leading TOP clause to suit the connection's row-limit style, reads the column names that define
 * ColumnCount, and tries to bind block buffers. Reads use those buffers when present and fall back
 * to SQLGetData in chunks, collecting long values in longValue_.
 */
#include "sources/odbc_cursor.h"

#include "platform/odbc_api.h"

#include <algorithm>
#include <cstring>

#include "common/strings.h"
#include "sources/row_limit.h"

namespace odbc {
namespace {

// Values arrive in pieces of this size. Some drivers pad the whole buffer on
// every call, so a large one costs time on every short value.
constexpr size_t kChunkBytes = 1024;

void SetStatementAttribute(SQLHANDLE statement, SQLINTEGER attribute, SQLULEN value) {
  SQLSetStmtAttr(statement, attribute, reinterpret_cast<SQLPOINTER>(value), 0);
}

}  // namespace

OdbcCursor::OdbcCursor() = default;

OdbcCursor::~OdbcCursor() { Close(); }

OdbcError OdbcCursor::StatementError(SQLRETURN code) const {
  return OdbcError::FromHandle(SQL_HANDLE_STMT, statement_.get(), code);
}

bool OdbcCursor::Create(OdbcConnection& connection, OdbcError* error) {
  Release();
  if (!connection.IsConnected()) {
    *error = OdbcError::Other(SQL_INVALID_HANDLE);
    return false;
  }
  SQLRETURN rc = statement_.Allocate(connection.handle());
  if (!SQL_SUCCEEDED(rc)) {
    *error = OdbcError::FromHandle(SQL_HANDLE_DBC, connection.handle(), rc);
    return false;
  }
  connection_ = &connection;
  getDataExtensions_ = 0;
  // Read once per statement. If SQLGetInfo fails the value stays 0, LongValueReachOf yields kNone,
  // and every value is read with SQLGetData.
  SQLGetInfo(connection.handle(), SQL_GETDATA_EXTENSIONS, &getDataExtensions_, sizeof getDataExtensions_, nullptr);
  ConfigureStatement();
  chunk_.assign(kChunkBytes, '\0');
  maxRowsWorks_ = true;
  return true;
}

void OdbcCursor::ConfigureStatement() {
  // Requests: a driver that offers less still serves a reader that only
  // moves forward and never writes.
  SetStatementAttribute(statement_.get(), SQL_ATTR_CURSOR_TYPE, SQL_CURSOR_STATIC);
  SetStatementAttribute(statement_.get(), SQL_ATTR_CONCURRENCY, SQL_CONCUR_READ_ONLY);
  SetStatementAttribute(statement_.get(), SQL_ATTR_QUERY_TIMEOUT, kQueryTimeoutSeconds);
  // A fresh statement carries no row limit, which 0 stands for.
  currentMaxRows_ = 0;
}

void OdbcCursor::Release() {
  Close();
  statement_.Reset();
  connection_ = nullptr;
}

// True when the statement now carries the wanted limit. Only an exact SQL_SUCCESS is trusted;
// SQL_SUCCESS_WITH_INFO, which may mean the driver changed the value, marks the attribute as
// unusable until the next Create.
bool OdbcCursor::ApplyRowLimit(bool limited, uint64_t maxRows) {
  // A limit of 0 rows means "no limit" to the statement; only LIMIT says it.
  if (limited && maxRows == 0) return false;
  uint64_t wanted = limited ? maxRows : 0;
  if (wanted == currentMaxRows_) return true;
  if (!maxRowsWorks_) return !limited;
  SQLRETURN rc = SQLSetStmtAttr(statement_.get(), SQL_ATTR_MAX_ROWS,
                                reinterpret_cast<SQLPOINTER>(static_cast<SQLULEN>(wanted)), 0);
  if (rc == SQL_SUCCESS) {
    currentMaxRows_ = wanted;
    return true;
  }
  maxRowsWorks_ = false;
  if (limited) return false;
  // The old limit would stay on the statement: start over with a new one.
  if (SQL_SUCCEEDED(statement_.Allocate(connection_->handle()))) ConfigureStatement();
  return statement_.valid();
}

bool OdbcCursor::Open(const std::string& sql, OdbcError* error) {
  Close();
  if (!statement_.valid() || connection_ == nullptr) {
    *error = OdbcError::Other(SQL_INVALID_HANDLE);
    return false;
  }
  const RowLimitStyle style = connection_->rowLimitStyle();
  RowLimitedQuery query = style == RowLimitStyle::kTop ? RowLimitedQuery{sql, false, 0} : WithoutTopClause(sql);
  std::string text = query.sql;
  // With kStatement, "SELECT Top 5 ..." loses its TOP and is limited through ApplyRowLimit(true,
  // 5), with WithLimitClause as the fallback if that is refused. With kLimit, any earlier
  // statement limit is cleared and WithLimitClause adds the limit to the text. With kTop, the text
  // goes out unchanged.
  bool limitOnStatement = query.limited && style == RowLimitStyle::kStatement;
  if (!ApplyRowLimit(limitOnStatement, query.maxRows)) {
    // An unlimited query fails here only when an earlier limit could not be cleared and no new
    // statement could be made.
    if (!limitOnStatement) {
      *error = OdbcError::Other(SQL_INVALID_HANDLE);
      return false;
    }
    text = WithLimitClause(query.sql, query.maxRows);
  } else if (query.limited && style == RowLimitStyle::kLimit) {
    text = WithLimitClause(query.sql, query.maxRows);
  }

  SQLRETURN rc = SQLExecDirect(statement_.get(), reinterpret_cast<SQLCHAR*>(text.data()),
                               static_cast<SQLINTEGER>(text.size()));
  if (!SQL_SUCCEEDED(rc) && rc != SQL_NO_DATA) {
    *error = StatementError(rc);
    SQLFreeStmt(statement_.get(), SQL_CLOSE);
    return false;
  }
  open_ = true;
  if (!ReadColumnNames(error)) {
    Close();
    return false;
  }
  // A refused binding leaves boundRows_ null, and reads fall back to SQLGetData.
  BindRows();
  return true;
}

void OdbcCursor::BindRows() {
  SQLULEN cursorType = SQL_CURSOR_FORWARD_ONLY;
  SQLGetStmtAttr(statement_.get(), SQL_ATTR_CURSOR_TYPE, &cursorType, 0, nullptr);
  // The cursor type is read back because the static cursor was only requested; a driver may have
  // given a forward-only one instead.
  LongValueReach reach = LongValueReachOf(getDataExtensions_, cursorType != SQL_CURSOR_FORWARD_ONLY);
  boundRows_ = BoundRows::Bind(statement_.get(), ColumnCount(), reach);
}

bool OdbcCursor::HasTable(const std::string& name, bool* exists, OdbcError* error) {
  Close();
  *exists = false;
  if (!statement_.valid()) {
    *error = OdbcError::Other(SQL_INVALID_HANDLE);
    return false;
  }
  // Clears any row limit a previous query left, so the catalog listing is not cut short.
  if (!ApplyRowLimit(false, 0)) {
    *error = OdbcError::Other(SQL_INVALID_HANDLE);
    return false;
  }
  // Every table is listed and compared here: a name pattern would be
  // matched with the letter case the database folded the name to.
  SQLRETURN rc = SQLTables(statement_.get(), nullptr, 0, nullptr, 0, nullptr, 0, nullptr, 0);
  if (!SQL_SUCCEEDED(rc)) {
    *error = StatementError(rc);
    Close();
    return false;
  }
  open_ = true;
  bool listed = ReadColumnNames(error);
  // TABLE_NAME, the third column of the SQLTables result.
  constexpr int kTableNameColumn = 2;
  std::string tableName;
  bool anyTable = false;
  while (listed && ColumnCount() > kTableNameColumn) {
    FetchResult fetched = MoveNext(error);
    if (fetched == FetchResult::kEnd) break;
    if (fetched == FetchResult::kError || !ReadText(kTableNameColumn, &tableName, error)) {
      listed = false;
    } else {
      anyTable = true;
      if (EqualsNoCase(tableName, name)) {
        *exists = true;
        break;
      }
    }
  }
  Close();
  // Some drivers answer a catalog they could not read (a locked file) with
  // an empty list, so an empty list tells nothing.
  return listed && anyTable;
}

bool OdbcCursor::ReadColumnNames(OdbcError* error) {
  SQLSMALLINT count = 0;
  SQLRETURN rc = SQLNumResultCols(statement_.get(), &count);
  if (!SQL_SUCCEEDED(rc)) {
    *error = StatementError(rc);
    return false;
  }
  columnNames_.clear();
  for (SQLUSMALLINT column = 1; column <= static_cast<SQLUSMALLINT>(count); ++column) {
    std::string name(256, '\0');
    for (;;) {
      SQLSMALLINT length = 0, type = 0, digits = 0, nullable = 0;
      SQLULEN size = 0;
      rc = SQLDescribeCol(statement_.get(), column, reinterpret_cast<SQLCHAR*>(name.data()),
                          static_cast<SQLSMALLINT>(name.size()), &length, &type, &size, &digits, &nullable);
      if (!SQL_SUCCEEDED(rc)) {
        *error = StatementError(rc);
        return false;
      }
      // length is the full name length, and the name fits only when that is smaller than the
      // buffer, which needs a byte for the zero. A 300-character name in the 256-byte buffer
      // reports 300, so the buffer grows to 301 and the call repeats.
      if (static_cast<size_t>(length) < name.size()) {
        name.resize(static_cast<size_t>(length));
        break;
      }
      name.assign(static_cast<size_t>(length) + 1, '\0');
    }
    columnNames_.push_back(std::move(name));
  }
  return true;
}

void OdbcCursor::Close() {
  // The bindings are dropped first, while the statement still exists, so their destructor can
  // unbind and restore single-row fetches.
  boundRows_.reset();
  if (statement_.valid()) SQLFreeStmt(statement_.get(), SQL_CLOSE);
  open_ = false;
  rowsPassed_ = 0;
  columnNames_.clear();
}

FetchResult OdbcCursor::MoveNext(OdbcError* error) {
  if (!open_) {
    *error = OdbcError::Other(SQL_INVALID_HANDLE);
    return FetchResult::kError;
  }
  if (columnNames_.empty()) return FetchResult::kEnd;
  SQLRETURN rc = boundRows_ ? boundRows_->Next() : SQLFetch(statement_.get());
  if (rc == SQL_NO_DATA) return FetchResult::kEnd;
  if (!SQL_SUCCEEDED(rc)) {
    *error = StatementError(rc);
    return FetchResult::kError;
  }
  ++rowsPassed_;
  return FetchResult::kRow;
}

bool OdbcCursor::ReadText(int column, std::string* text, OdbcError* error) {
  std::string_view view;
  bool read = ReadView(column, &view, error);
  text->assign(view);
  return read;
}

bool OdbcCursor::ReadView(int column, std::string_view* text, OdbcError* error) {
  *text = std::string_view();
  if (!open_ || column < 0 || column >= ColumnCount()) {
    *error = OdbcError::Other(SQL_INVALID_HANDLE);
    return false;
  }
  // Clearing longValue_ ends any view the previous read handed out into it.
  longValue_.clear();
  if (boundRows_) {
    const char* bound = nullptr;
    size_t length = 0;
    switch (boundRows_->Value(column, &bound, &length)) {
      case BoundRows::Cell::kNull: return true;
      case BoundRows::Cell::kWhole: *text = std::string_view(bound, length); return true;
      case BoundRows::Cell::kLong: break;
    }
    SQLRETURN rc = boundRows_->ReachCurrentRow();
    if (!SQL_SUCCEEDED(rc)) {
      *error = StatementError(rc);
      return false;
    }
  }
  bool read = ReadPieces(column, &longValue_, error);
  *text = longValue_;
  return read;
}

bool OdbcCursor::ReadPieces(int column, std::string* text, OdbcError* error) {
  // With 1024-byte pieces, 1023 bytes of text arrive per call.
  const size_t room = chunk_.size() - 1;  // the driver ends each piece with a zero byte
  for (;;) {
    SQLLEN indicator = 0;
    SQLRETURN rc = SQLGetData(statement_.get(), static_cast<SQLUSMALLINT>(column + 1), SQL_C_CHAR,
                              chunk_.data(), static_cast<SQLLEN>(chunk_.size()), &indicator);
    if (rc == SQL_NO_DATA) return true;  // every piece has been read
    if (!SQL_SUCCEEDED(rc)) {
      *error = StatementError(rc);
      text->clear();
      return false;
    }
    if (indicator == SQL_NULL_DATA) return true;
    // Each call reports the bytes still left. A 2500-byte value gives indicator 2500 (1023
    // appended, 2500 reserved), then 1477 (1023 more), then 454, which fits and ends the loop at
    // 2500 bytes.
    bool morePieces = rc == SQL_SUCCESS_WITH_INFO &&
                      (indicator == SQL_NO_TOTAL || static_cast<size_t>(indicator) > room);
    if (!morePieces) {
      // When the driver gives no total for the last piece, its length is found from the zero byte.
      size_t length = indicator == SQL_NO_TOTAL ? strnlen(chunk_.data(), room)
                                                : std::min(static_cast<size_t>(indicator), room);
      text->append(chunk_.data(), length);
      return true;
    }
    if (text->empty() && indicator != SQL_NO_TOTAL) text->reserve(static_cast<size_t>(indicator));
    text->append(chunk_.data(), room);
  }
}

}  // namespace odbc
