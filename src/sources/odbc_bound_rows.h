#pragma once
// The rows of one result fetched a block at a time into buffers bound to its
// columns: one driver call per block instead of one per column and row.
// A value longer than its buffer is read whole with SQLGetData, after the
// driver has been put on its row in whichever way the driver allows.
#include "platform/odbc_api.h"

#include <cstddef>
#include <memory>
#include <vector>

namespace odbc {

// How a long value of a bound row can be reached, from what the driver
// says it can do.
enum class LongValueReach {
  kNone,         // SQLGetData refuses bound columns: bind nothing
  kSetPosition,  // SQLSetPos puts the driver on any row of the block
  kRefetchRow,   // a scrollable cursor fetches that row again alone
  kSingleRows,   // blocks of one row: the driver already stands on it
};

LongValueReach LongValueReachOf(SQLUINTEGER getDataExtensions, bool scrollable);

class BoundRows {
 public:
  // Binds every column of the open result; null when the driver refuses
  // (the caller reads every value with SQLGetData then).
  static std::unique_ptr<BoundRows> Bind(SQLHSTMT statement, int columnCount, LongValueReach reach);
  ~BoundRows();
  BoundRows(const BoundRows&) = delete;
  BoundRows& operator=(const BoundRows&) = delete;

  // Moves to the next row, fetching the next block when this one is done.
  // SQL_SUCCESS, SQL_NO_DATA or the failed call's code.
  SQLRETURN Next();

  enum class Cell { kNull, kWhole, kLong };
  // The current row's column: its text when the buffer holds all of it.
  // Asked for every value of every row, so it is kept inline.
  Cell Value(int column, const char** text, size_t* length) const {
    const Column& bound = columns_[static_cast<size_t>(column)];
    SQLLEN indicator = bound.indicators[row_];
    if (indicator == SQL_NULL_DATA) return Cell::kNull;
    if (indicator == SQL_NO_TOTAL || indicator < 0 || indicator >= bound.width) return Cell::kLong;
    *text = bound.text.data() + static_cast<size_t>(bound.width) * row_;
    *length = static_cast<size_t>(indicator);
    return Cell::kWhole;
  }
  // Puts the driver on the current row so that SQLGetData reads it.
  SQLRETURN ReachCurrentRow();

 private:
  BoundRows(SQLHSTMT statement, LongValueReach reach, SQLULEN blockRows);
  SQLRETURN FetchBlock();
  void SetBlockRows(SQLULEN rows);

  struct Column {
    SQLLEN width = 0;  // bytes per row, with room for the closing zero
    std::vector<char> text;
    std::vector<SQLLEN> indicators;
  };

  SQLHSTMT statement_;
  LongValueReach reach_;
  SQLULEN blockRows_;
  std::vector<Column> columns_;
  std::vector<SQLUSMALLINT> rowStatus_;
  SQLULEN rowsFetched_ = 0;  // written by the driver on every fetch
  SQLULEN rowsInBlock_ = 0;
  SQLULEN row_ = 0;             // the current row within the block
  SQLULEN blockStart_ = 0;      // 1-based number of the block's first row
  bool fetchedAlone_ = false;   // a row was fetched again by itself
  SQLULEN rowInFetch_ = 0;      // which row of the block that was
  bool started_ = false;
};

}  // namespace odbc
