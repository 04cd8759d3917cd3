/*
 * Binds each result column to a character buffer that holds a block of rows, then walks those rows
 * one by one. Bind sizes the buffers from display sizes under a byte ceiling and keeps the row
 * array size the driver grants. Next steps within the block and calls FetchBlock at its end. For a
 * value too long for its buffer, ReachCurrentRow positions the driver for SQLGetData. Refetching a
 * row alone sets fetchedAlone_, after which FetchBlock restores the block size and jumps to the
 * next block by absolute row number.
 */
#include "sources/odbc_bound_rows.h"

#include <sqlext.h>

#include <algorithm>

namespace odbc {
namespace {

// Most values of a site's tables are short; a longer one costs a second
// call. Some drivers pad the whole buffer on every copy, so it stays small.
constexpr SQLLEN kMinColumnBytes = 32;
constexpr SQLLEN kMaxColumnBytes = 256;
constexpr SQLULEN kMaxBlockRows = 64;
constexpr size_t kMaxBlockBytes = 256 * 1024;

// Display size plus one byte for the closing zero, kept between 32 and 256: a display size of 10
// gives 32, one of 500 gives 256, and a driver that cannot report it gets 256.
SQLLEN ColumnWidth(SQLHSTMT statement, SQLUSMALLINT column) {
  SQLLEN displaySize = 0;
  if (!SQL_SUCCEEDED(SQLColAttribute(statement, column, SQL_DESC_DISPLAY_SIZE, nullptr, 0, nullptr, &displaySize))) {
    return kMaxColumnBytes;
  }
  return std::clamp<SQLLEN>(displaySize + 1, kMinColumnBytes, kMaxColumnBytes);
}

SQLRETURN SetAttribute(SQLHSTMT statement, SQLINTEGER attribute, SQLPOINTER value) {
  return SQLSetStmtAttr(statement, attribute, value, 0);
}

}  // namespace

// Bound columns must be readable with SQLGetData at all. Block support then allows SQLSetPos;
// otherwise a scrollable cursor can refetch the row, and a forward-only one must fetch single
// rows.
LongValueReach LongValueReachOf(SQLUINTEGER getDataExtensions, bool scrollable) {
  if (!(getDataExtensions & SQL_GD_BOUND)) return LongValueReach::kNone;
  if (getDataExtensions & SQL_GD_BLOCK) return LongValueReach::kSetPosition;
  return scrollable ? LongValueReach::kRefetchRow : LongValueReach::kSingleRows;
}

BoundRows::BoundRows(SQLHSTMT statement, LongValueReach reach, SQLULEN blockRows)
    : statement_(statement), reach_(reach), blockRows_(blockRows) {}

std::unique_ptr<BoundRows> BoundRows::Bind(SQLHSTMT statement, int columnCount, LongValueReach reach) {
  if (reach == LongValueReach::kNone || columnCount <= 0) return nullptr;
  std::vector<SQLLEN> widths;
  size_t rowBytes = 0;
  for (int column = 1; column <= columnCount; ++column) {
    widths.push_back(ColumnWidth(statement, static_cast<SQLUSMALLINT>(column)));
    rowBytes += static_cast<size_t>(widths.back()) + sizeof(SQLLEN);
  }
  // Each row costs its buffers plus one indicator per column: four 256-byte columns with an 8-byte
  // SQLLEN take 1056 bytes, 262144 / 1056 is 248, and the clamp cuts that to 64 rows.
  SQLULEN blockRows = reach == LongValueReach::kSingleRows
                          ? 1
                          : std::clamp<SQLULEN>(kMaxBlockBytes / rowBytes, 1, kMaxBlockRows);
  std::unique_ptr<BoundRows> rows(new BoundRows(statement, reach, blockRows));
  rows->columns_.resize(static_cast<size_t>(columnCount));
  rows->rowStatus_.resize(blockRows);
  for (size_t i = 0; i < rows->columns_.size(); ++i) {
    Column& column = rows->columns_[i];
    column.width = widths[i];
    column.text.resize(static_cast<size_t>(column.width) * blockRows);
    column.indicators.resize(blockRows);
    SQLRETURN rc = SQLBindCol(statement, static_cast<SQLUSMALLINT>(i + 1), SQL_C_CHAR, column.text.data(),
                              column.width, column.indicators.data());
    if (!SQL_SUCCEEDED(rc)) return nullptr;  // the destructor unbinds
  }
  // Read back: a driver may offer fewer rows per block than asked for.
  rows->SetBlockRows(blockRows);
  SQLULEN granted = 1;
  SQLGetStmtAttr(statement, SQL_ATTR_ROW_ARRAY_SIZE, &granted, 0, nullptr);
  // A grant of one row is accepted and becomes the block size. Any size other than the one asked
  // for is refused, so the result is read unbound.
  if (granted != blockRows && granted != 1) return nullptr;
  rows->blockRows_ = granted;
  // Both attributes point into this object, so the destructor clears them before the object goes.
  SetAttribute(statement, SQL_ATTR_ROWS_FETCHED_PTR, &rows->rowsFetched_);
  SetAttribute(statement, SQL_ATTR_ROW_STATUS_PTR, rows->rowStatus_.data());
  return rows;
}

BoundRows::~BoundRows() {
  SQLFreeStmt(statement_, SQL_UNBIND);
  SetAttribute(statement_, SQL_ATTR_ROWS_FETCHED_PTR, nullptr);
  SetAttribute(statement_, SQL_ATTR_ROW_STATUS_PTR, nullptr);
  if (blockRows_ != 1) SetBlockRows(1);
}

void BoundRows::SetBlockRows(SQLULEN rows) {
  SetAttribute(statement_, SQL_ATTR_ROW_ARRAY_SIZE, reinterpret_cast<SQLPOINTER>(rows));
}

SQLRETURN BoundRows::FetchBlock() {
  // Blocks are numbered by their first row, counting from 1: after a block that starts at 1 with
  // 64 rows, the next starts at 65.
  SQLULEN start = started_ ? blockStart_ + rowsInBlock_ : 1;
  SQLRETURN rc;
  if (fetchedAlone_) {
    // The cursor stands on a row fetched alone; go on from the block's end.
    SetBlockRows(blockRows_);
    rc = SQLFetchScroll(statement_, SQL_FETCH_ABSOLUTE, static_cast<SQLLEN>(start));
    fetchedAlone_ = false;
  } else {
    rc = SQLFetchScroll(statement_, SQL_FETCH_NEXT, 0);
  }
  started_ = true;
  blockStart_ = start;
  row_ = 0;
  rowsInBlock_ = SQL_SUCCEEDED(rc) ? std::min(rowsFetched_, blockRows_) : 0;
  // A fetch that succeeds with no rows counts as the end of the result.
  if (SQL_SUCCEEDED(rc) && rowsInBlock_ == 0) return SQL_NO_DATA;
  return SQL_SUCCEEDED(rc) ? SQL_SUCCESS : rc;
}

SQLRETURN BoundRows::Next() {
  if (started_ && row_ + 1 < rowsInBlock_) {
    ++row_;
  } else {
    SQLRETURN rc = FetchBlock();
    if (rc != SQL_SUCCESS) return rc;
  }
  SQLUSMALLINT status = rowStatus_[row_];
  if (status == SQL_ROW_ERROR) return SQL_ERROR;
  if (status == SQL_ROW_NOROW) return SQL_NO_DATA;
  return SQL_SUCCESS;
}

SQLRETURN BoundRows::ReachCurrentRow() {
  switch (reach_) {
    case LongValueReach::kSetPosition:
      return SQLSetPos(statement_, static_cast<SQLSETPOSIROW>(row_ + 1), SQL_POSITION, SQL_LOCK_NO_CHANGE);
    case LongValueReach::kRefetchRow: {
      if (fetchedAlone_ && row_ == rowInFetch_) return SQL_SUCCESS;
      // Fetched alone, the row lands in the first place of the buffers,
      // which the walk has already passed; the rows after it stay intact.
      SQLULEN rowsInBlock = rowsInBlock_;
      if (!fetchedAlone_) SetBlockRows(1);
      // With blockStart_ 65 and row_ 3, this refetches row 68 by itself.
      SQLRETURN rc = SQLFetchScroll(statement_, SQL_FETCH_ABSOLUTE, static_cast<SQLLEN>(blockStart_ + row_));
      fetchedAlone_ = true;
      rowInFetch_ = row_;
      rowsInBlock_ = rowsInBlock;
      return rc;
    }
    default:
      return SQL_SUCCESS;
  }
}

}  // namespace odbc
