// The cursor against the real driver: TOP for a database without it, and
// values read whole, whether they fit the bound buffers or not.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "site_database.h"
#include "sources/odbc_connection.h"
#include "sources/odbc_cursor.h"

namespace {

int CountRows(odbc::OdbcCursor& cursor) {
  odbc::OdbcError error;
  int rows = 0;
  while (cursor.MoveNext(&error) == odbc::FetchResult::kRow) ++rows;
  return rows;
}

TEST(OdbcCursor, TopQueryIsLimitedByTheDatabasesOwnMeans) {
  SiteDatabase site;
  site.AddKeyedRows("tblTrans", 1, 5);
  odbc::OdbcConnection connection;
  odbc::OdbcError error;
  ASSERT_TRUE(connection.Connect("DSN=KXD;UID=admin", odbc::ConnectOptions{}, &error)) << error.MessageText();
  EXPECT_EQ(connection.dbmsName(), "SQLite");
  EXPECT_EQ(connection.rowLimitStyle(), odbc::RowLimitStyle::kLimit);
  odbc::OdbcCursor cursor;
  ASSERT_TRUE(cursor.Create(connection, &error));

  for (odbc::RowLimitStyle style : {odbc::RowLimitStyle::kLimit, odbc::RowLimitStyle::kStatement}) {
    connection.SetRowLimitStyle(style);
    ASSERT_TRUE(cursor.Open("SELECT Top 2 * FROM tblTrans", &error)) << error.MessageText();
    EXPECT_EQ(CountRows(cursor), 2);
    EXPECT_EQ(cursor.RowsPassed(), 2u);
    // The limit does not stay on the statement for the next query.
    ASSERT_TRUE(cursor.Open("SELECT * FROM tblTrans", &error));
    EXPECT_EQ(CountRows(cursor), 5);
  }

  // SQLite itself rejects the clause, which is why it is rewritten.
  connection.SetRowLimitStyle(odbc::RowLimitStyle::kTop);
  EXPECT_FALSE(cursor.Open("SELECT Top 2 * FROM tblTrans", &error));
  EXPECT_TRUE(error.IsDatabaseError());
}

TEST(OdbcCursor, LongValuesAnywhereInABlockArriveWholeAndLeaveTheOtherRowsIntact) {
  // 150 rows span several blocks; long values sit at a block's start, in its
  // middle, twice in one row and on the last row, beside NULLs and short ones.
  SiteDatabase site;
  site.Sql(
      "CREATE TABLE tblLong (ID INTEGER PRIMARY KEY, A TEXT, B TEXT, C REAL);\n"
      "WITH RECURSIVE k(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM k WHERE x < 150)\n"
      "INSERT INTO tblLong SELECT x,"
      " CASE WHEN x IN (1, 37, 38, 65, 150) THEN replace(hex(zeroblob(50000 + x)), '0', 'a') || 'END'"
      " WHEN x % 7 = 0 THEN NULL ELSE 'short ' || x END,"
      " CASE WHEN x IN (38, 100) THEN replace(hex(zeroblob(300)), '0', 'b') ELSE 'b' || x END,"
      " x / 4.0 FROM k;\n");
  odbc::OdbcConnection connection;
  odbc::OdbcError error;
  ASSERT_TRUE(connection.Connect("DSN=KXD;UID=admin", odbc::ConnectOptions{}, &error)) << error.MessageText();
  odbc::OdbcCursor cursor;
  ASSERT_TRUE(cursor.Create(connection, &error));
  ASSERT_TRUE(cursor.Open("SELECT * FROM tblLong ORDER BY ID", &error)) << error.MessageText();

  int rows = 0;
  std::vector<std::string> values(4);
  while (cursor.MoveNext(&error) == odbc::FetchResult::kRow) {
    const int x = ++rows;
    for (int column = 0; column < 4; ++column) {
      ASSERT_TRUE(cursor.ReadText(column, &values[column], &error)) << "row " << x << ": " << error.MessageText();
    }
    std::string a = x % 7 == 0 ? "" : "short " + std::to_string(x);
    if (x == 1 || x == 37 || x == 38 || x == 65 || x == 150) a = std::string(2 * (50000 + x), 'a') + "END";
    const std::string b = x == 38 || x == 100 ? std::string(600, 'b') : "b" + std::to_string(x);
    ASSERT_EQ(values[0], std::to_string(x));
    ASSERT_EQ(values[1], a) << "row " << x;
    ASSERT_EQ(values[2], b) << "row " << x;
    ASSERT_EQ(std::stod(values[3]), x / 4.0) << "row " << x;
  }
  EXPECT_EQ(rows, 150);
  EXPECT_EQ(cursor.RowsPassed(), 150u);
}

}  // namespace
