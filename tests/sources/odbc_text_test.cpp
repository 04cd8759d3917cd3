// The pieces of the ODBC layer that are text rules: the TOP clause for
// database systems without it, and the origin prefixes of driver messages.
#include <gtest/gtest.h>

#include "sources/odbc_error.h"
#include "sources/row_limit.h"

namespace {

// One WithoutTopClause case: the query given, whether a TOP clause was found, the row limit taken
// from it (0 when none) and the SQL left to send.
struct TopCase {
  const char* sql;
  bool limited;
  uint64_t maxRows;
  const char* sent;
};

TEST(RowLimit, TopClauseBecomesARowLimit) {
  // TOP counts only as a whole word followed by blanks and a whole number, so "Topic", "Top x" and
  // "top 5x" pass unchanged. The clause goes together with the blanks after it, while the letter
  // case and any whitespace before it stay.
  const TopCase cases[] = {
      {"SELECT Top 1 * FROM tblTrans", true, 1, "SELECT * FROM tblTrans"},
      {"select TOP 25   ID, Note FROM t", true, 25, "select ID, Note FROM t"},
      {"  SELECT\ttop\t3\tx FROM t", true, 3, "  SELECT\tx FROM t"},
      {"SELECT * FROM tblTrans", false, 0, "SELECT * FROM tblTrans"},
      {"SELECT Topic FROM t", false, 0, "SELECT Topic FROM t"},
      {"SELECT Top x FROM t", false, 0, "SELECT Top x FROM t"},
      {"SELECT top 5x FROM t", false, 0, "SELECT top 5x FROM t"},
  };
  for (const TopCase& c : cases) {
    odbc::RowLimitedQuery query = odbc::WithoutTopClause(c.sql);
    EXPECT_EQ(query.limited, c.limited) << c.sql;
    EXPECT_EQ(query.maxRows, c.maxRows) << c.sql;
    EXPECT_EQ(query.sql, c.sent) << c.sql;
  }
  // The limit is appended after a single space.
  EXPECT_EQ(odbc::WithLimitClause("SELECT * FROM t", 1), "SELECT * FROM t LIMIT 1");
}

TEST(RowLimit, DatabaseSystemDecidesHowRowsAreLimited) {
  using odbc::RowLimitStyle;
  // System names are given as the driver reports them; a name not listed, the empty one included,
  // gets kStatement.
  const std::pair<const char*, RowLimitStyle> cases[] = {
      {"Microsoft SQL Server", RowLimitStyle::kTop}, {"ACCESS", RowLimitStyle::kTop},
      {"Adaptive Server Enterprise", RowLimitStyle::kTop}, {"EXCEL", RowLimitStyle::kTop},
      {"SQLite", RowLimitStyle::kLimit}, {"PostgreSQL", RowLimitStyle::kLimit},
      {"MySQL", RowLimitStyle::kLimit}, {"Oracle", RowLimitStyle::kStatement},
      {"", RowLimitStyle::kStatement},
  };
  for (const auto& [name, style] : cases) EXPECT_EQ(odbc::RowLimitStyleFor(name), style) << name;
}

TEST(OdbcError, OriginPrefixesAreSplitFromTheMessage) {
  struct Case {
    const char* raw;
    const char* origin;
    const char* message;
  };
  // Only a leading run of closed bracket groups is the origin. Exactly one blank after it is
  // dropped, so a second blank stays in the message. Text that does not start with a bracket, or
  // whose bracket is unclosed, is all message.
  const Case cases[] = {
      {"[unixODBC][Driver Manager]Data source name not found", "[unixODBC][Driver Manager]",
       "Data source name not found"},
      {"[SQLite] connect failed", "[SQLite]", "connect failed"},
      {"[SQLite]  two blanks", "[SQLite]", " two blanks"},
      {"no origin [x]", "", "no origin [x]"},
      {"[unclosed text", "", "[unclosed text"},
  };
  for (const Case& c : cases) {
    std::string origin, message;
    odbc::SplitOrigin(c.raw, &origin, &message);
    EXPECT_EQ(origin, c.origin) << c.raw;
    EXPECT_EQ(message, c.message) << c.raw;
  }
}

}  // namespace
