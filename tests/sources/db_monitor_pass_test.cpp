// The database pass as a whole: which data source, which labels, what is
// written when the data source is missing or refuses the connection.
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>

#include "monitor_pass.h"
#include "site_database.h"
#include "sources/db_monitor.h"

namespace {

// The log entries a pass that runs should leave, in the form Joined gives them with | after each.
constexpr char kDiagStops[] = "Diag: ProcessSource() -- QMXStop()|Diag: ProcessSource() -- ODBCStop()|";

// "State:" + five characters + ",Native:" + a number + ",Origin:" + one or
// more bracketed names + "\n", then " " and a message without its origin
// + "\n": one record of a database error as the log carries it.
bool IsOneRecordDatabaseError(const std::string& entry) {
  // For example, "State:HY000,Native:-1,Origin:[a][b]\n no such file\n" passes, while a message
  // starting with '[' or holding a second newline fails.
  const std::string head = "State:";
  // Five characters must follow the prefix for the state; their content is not checked.
  if (entry.rfind(head, 0) != 0 || entry.size() < head.size() + 5) return false;
  size_t pos = head.size() + 5;
  const std::string native = ",Native:";
  if (entry.compare(pos, native.size(), native) != 0) return false;
  pos += native.size();
  // An optional minus sign, then at least one digit: pos == digits below rejects an empty number.
  if (pos < entry.size() && entry[pos] == '-') ++pos;
  size_t digits = pos;
  while (pos < entry.size() && std::isdigit(static_cast<unsigned char>(entry[pos]))) ++pos;
  const std::string origin = ",Origin:[";
  if (pos == digits || entry.compare(pos, origin.size(), origin) != 0) return false;
  // The origin ends at the first "]\n " after it, so several bracketed names in a row fit inside
  // one origin.
  size_t originEnd = entry.find("]\n ", pos);
  if (originEnd == std::string::npos) return false;
  std::string message = entry.substr(originEnd + 3);
  // The message must not start with '[' (its origin is stripped), and its only newline must be its
  // last character, which keeps the entry to one record.
  return !message.empty() && message[0] != '[' && message.back() == '\n' &&
         message.find('\n') == message.size() - 1;
}

// One label row: the values set on the data source, and the report text expected from the pass.
struct LabelCase {
  const char* title;
  std::vector<std::pair<std::string, std::string>> values;
  std::string expected;
};

// Lets gtest print a case by its title instead of its bytes.
void PrintTo(const LabelCase& labelCase, std::ostream* out) { *out << labelCase.title; }

class LabelTest : public ::testing::TestWithParam<LabelCase> {};

TEST_P(LabelTest, WritesTheLabelsOfTheListedSource) {
  SiteDatabase site;
  // An empty table list, so the report holds only the labels.
  site.ListTables({});
  site.DeclareSystemDataSource("Store", site.DatabasePath());
  for (const auto& [name, value] : GetParam().values) site.SetSourceValue(name, value);
  CDBMonitor monitor;

  PassResult pass = RunPass(monitor, site, Upload::kSucceeded);

  EXPECT_TRUE(pass.ran);
  EXPECT_EQ(pass.report, GetParam().expected);
  // A pass that runs logs only its two stop lines.
  EXPECT_EQ(Joined(site.LogEntries()), kDiagStops);
}

// Without values the fixed label is written. Source wins over POS, and a DSN value leaves the
// fixed label. An access control source is added only when it is not empty. The titles double as
// test names.
INSTANTIATE_TEST_SUITE_P(
    Sources, LabelTest,
    ::testing::Values(
        LabelCase{"NoKey", {}, "<POSSOURCE>KXD</POSSOURCE>\r\n"},
        LabelCase{"Pos", {{"POS", "Store1"}}, "<POSSOURCE>Store1</POSSOURCE>\r\n"},
        LabelCase{"SourceOverPos", {{"POS", "Store1"}, {"Source", "Store2"}}, "<POSSOURCE>Store2</POSSOURCE>\r\n"},
        LabelCase{"OtherDsnAndAccessControl",
                  {{"DSN", "Store"}, {"AccessCtrlSource", "Doors"}},
                  "<POSSOURCE>KXD</POSSOURCE>\r\n<ACCTRLSOURCE>Doors</ACCTRLSOURCE>\r\n"},
        LabelCase{"EmptyAccessControl", {{"AccessCtrlSource", ""}}, "<POSSOURCE>KXD</POSSOURCE>\r\n"}),
    [](const ::testing::TestParamInfo<LabelCase>& info) { return info.param.title; });

TEST(DatabasePass, DataSourceOnlyInTheUsersListIsNotUsed) {
  SiteDatabase site;
  site.AddKeyedRows("tblTrans", 1, 3);
  // The data source is declared only for the user, so the pass does not run, logs nothing and
  // stores no position.
  site.DeclareUserDataSource("Personal", site.DatabasePath());
  site.SetSourceValue("DSN", "Personal");
  CDBMonitor monitor;

  PassResult pass = RunPass(monitor, site, Upload::kSucceeded);

  EXPECT_FALSE(pass.ran);
  EXPECT_EQ(pass.report, "");
  EXPECT_TRUE(site.LogEntries().empty());
  EXPECT_FALSE(site.StoredPosition("tblTrans").has_value());
}

TEST(DatabasePass, FailedConnectionWritesOneLogEntryAndNoDatabasePart) {
  SiteDatabase site;
  // The system data source points at a file that does not exist, so connecting fails.
  site.DeclareSystemDataSource("Gone", site.dir().File("missing.db"));
  site.SetSourceValue("DSN", "Gone");
  CDBMonitor monitor;

  PassResult pass = RunPass(monitor, site, Upload::kSucceeded);

  EXPECT_FALSE(pass.ran);
  EXPECT_EQ(pass.report, "");
  std::vector<std::string> entries = site.LogEntries();
  // A single entry: no stop lines follow a failed connection.
  ASSERT_EQ(entries.size(), 1u) << Joined(entries);
  // The driver's records: state, native code and bracketed origin, then
  // after one blank the messages without their origin.
  EXPECT_TRUE(IsOneRecordDatabaseError(entries[0])) << entries[0];
}

TEST(DatabasePass, ConnectionRefusedAfterAFailedUploadStoresNothing) {
  SiteDatabase site;
  site.ListTables({{"tblTrans", "2000"}});
  site.AddKeyedRows("tblTrans", 1, 3000);
  CDBMonitor monitor;
  // The limit of 2000 caps the pass at keys 1..2000 of the 3000 rows. Because the upload failed,
  // no position is stored.
  EXPECT_EQ(RowKeys(RunPass(monitor, site, Upload::kFailed).report, "tblTrans"), KeyRange(1, 2000));

  // The next cycle cannot reach the database but its report goes out: the
  // rows read before never reached the server and must be read again.
  std::filesystem::rename(site.DatabasePath(), site.dir().File("away.db"));
  EXPECT_FALSE(RunPass(monitor, site, Upload::kSucceeded).ran);
  // Still no position is stored: the rows read for the failed upload must not be marked as
  // delivered.
  EXPECT_FALSE(site.StoredPosition("tblTrans").has_value());

  std::filesystem::rename(site.dir().File("away.db"), site.DatabasePath());
  // With the file back, the pass reads 1..2000 again and, since this upload succeeded, stores
  // 2000.
  EXPECT_EQ(RowKeys(RunPass(monitor, site, Upload::kSucceeded).report, "tblTrans"), KeyRange(1, 2000));
  EXPECT_EQ(site.StoredPosition("tblTrans"), 2000u);
}

TEST(DatabasePass, LockedDatabaseLosesNothing) {
  SiteDatabase site;
  // tblShifts has no limit, so all its rows are read in one pass.
  site.ListTables({{"tblTrans", "2000"}, {"tblShifts", std::nullopt}});
  site.AddKeyedRows("tblTrans", 1, 2500);
  site.AddKeyedRows("tblShifts", 1, 3);
  CDBMonitor monitor;
  {
    // Even the table list cannot be read: it is not replaced by the fixed
    // list, only tried again.
    DatabaseLock lock(site.DatabasePath());
    ASSERT_TRUE(lock.held());
    PassResult locked = RunPass(monitor, site, Upload::kSucceeded);
    // A locked database yields only the label part of the report.
    EXPECT_EQ(locked.report, "<POSSOURCE>KXD</POSSOURCE>\r\n");
    EXPECT_NE(Joined(site.LogEntries()).find("CDBMonitor::GetTableNames() Error: database is locked"), std::string::npos)
        << Joined(site.LogEntries());
  }
  PassResult first = RunPass(monitor, site, Upload::kSucceeded);
  // Once unlocked, the table list is read again and both tables are read from their start.
  EXPECT_EQ(RowKeys(first.report, "tblTrans"), KeyRange(1, 2000));
  EXPECT_EQ(RowKeys(first.report, "tblShifts"), KeyRange(1, 3));
  {
    DatabaseLock lock(site.DatabasePath());
    ASSERT_TRUE(lock.held());
    PassResult locked = RunPass(monitor, site, Upload::kSucceeded);
    EXPECT_EQ(locked.report, "<POSSOURCE>KXD</POSSOURCE>\r\n");
    const std::string log = Joined(site.LogEntries());
    EXPECT_NE(log.find("QMXQueryTransactions(): query: SELECT Top 1 * FROM tblTrans, error code: -1, error message: "
                       "database is locked"),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("QMXQueryTable()!: Could not open recordset, query = SELECT * FROM tblShifts, error code = -1"),
              std::string::npos)
        << log;
  }
  // The positions from the first pass, 2000 and 3, are not touched by the locked pass.
  EXPECT_EQ(site.StoredPosition("tblTrans"), 2000u);
  EXPECT_EQ(site.StoredPosition("tblShifts"), 3u);
  PassResult after = RunPass(monitor, site, Upload::kSucceeded);
  // The next pass continues at 2001 up to the last row, 2500, and tblShifts has no new rows.
  EXPECT_EQ(RowKeys(after.report, "tblTrans"), KeyRange(2001, 2500));
  EXPECT_TRUE(RowKeys(after.report, "tblShifts").empty());
}

}  // namespace
