// The cursor against the real driver: TOP for a database without it, and
// values read whole.
#include <gtest/gtest.h>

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

}  // namespace
