// Which rows each cycle sends, and when the positions move.
#include <gtest/gtest.h>

#include "hive_write_block.h"
#include "hive_write_count.h"
#include "monitor_pass.h"
#include "platform/registry.h"
#include "site_database.h"
#include "sources/db_monitor.h"

namespace {

// A failed upload leaves the stored position alone, so the same 2000-key window is read again. A
// succeeded one stores the window's largest key, and the next window starts after it.
TEST(TableReader, TransactionWindowsAdvanceOnlyAfterASuccessfulUpload) {
  SiteDatabase site;
  // tblTrans always reads 2000 keys, whatever its SendLimit says.
  site.ListTables({{"tblTrans", "500"}});
  site.AddKeyedRows("tblTrans", 1, 5000);
  CDBMonitor monitor;

  EXPECT_EQ(RowKeys(RunPass(monitor, site, Upload::kFailed).report, "tblTrans"), KeyRange(1, 2000));
  EXPECT_FALSE(site.StoredPosition("tblTrans").has_value());
  EXPECT_EQ(RowKeys(RunPass(monitor, site, Upload::kSucceeded).report, "tblTrans"), KeyRange(1, 2000));
  EXPECT_EQ(site.StoredPosition("tblTrans"), 2000u);
  EXPECT_EQ(RowKeys(RunPass(monitor, site, Upload::kFailed).report, "tblTrans"), KeyRange(2001, 4000));
  EXPECT_EQ(site.StoredPosition("tblTrans"), 2000u);
  EXPECT_EQ(RowKeys(RunPass(monitor, site, Upload::kSucceeded).report, "tblTrans"), KeyRange(2001, 4000));
  // The last window is short (4001..5000), and the position becomes the largest key sent.
  EXPECT_EQ(RowKeys(RunPass(monitor, site, Upload::kSucceeded).report, "tblTrans"), KeyRange(4001, 5000));
  EXPECT_EQ(site.StoredPosition("tblTrans"), 5000u);
  // With every key sent, the report holds only the source header line.
  EXPECT_EQ(RunPass(monitor, site, Upload::kSucceeded).report, "<POSSOURCE>KXD</POSSOURCE>\r\n");
  EXPECT_EQ(Joined(site.LogEntries()).find("Error"), std::string::npos) << Joined(site.LogEntries());
}

TEST(TableReader, TableListDecidesWindowsWholeTablesAndSkippedEvents) {
  SiteDatabase site;
  // A number caps each pass to a window of keys, while an empty text or NULL means the whole
  // table. tbEvent and tbAccessCtrlEvent are listed but send nothing.
  site.ListTables({{"tblReg", "500"},
                   {"tblShifts", ""},
                   {"tblActors", std::nullopt},
                   {"tbEvent", "10"},
                   {"tbAccessCtrlEvent", ""},
                   {"TBEVENT", ""}});
  // SQLite names ignore letter case: TBEVENT is also the table tbEvent.
  for (const char* table : {"tblReg", "tblShifts", "tblActors", "tbAccessCtrlEvent", "TBEVENT"}) {
    site.AddKeyedRows(table, 1, 700);
  }
  CDBMonitor monitor;

  std::string report = RunPass(monitor, site, Upload::kSucceeded).report;

  EXPECT_EQ(RowKeys(report, "tblReg"), KeyRange(1, 500));
  EXPECT_EQ(RowKeys(report, "tblShifts"), KeyRange(1, 700));
  EXPECT_EQ(RowKeys(report, "tblActors"), KeyRange(1, 700));
  // The skip matches the exact spelling: TBEVENT, which is the same SQLite table as tbEvent, is
  // sent whole while tbEvent itself sends nothing.
  EXPECT_EQ(RowKeys(report, "TBEVENT"), KeyRange(1, 700));
  EXPECT_TRUE(RowKeys(report, "tbEvent").empty());
  EXPECT_TRUE(RowKeys(report, "tbAccessCtrlEvent").empty());
  // Tables in list order, every row of one before any row of the next.
  EXPECT_LT(report.rfind("<tblReg>"), report.find("<tblShifts>"));
  EXPECT_LT(report.rfind("<tblShifts>"), report.find("<tblActors>"));
  EXPECT_EQ(site.StoredPosition("tblReg"), 500u);
  EXPECT_EQ(site.StoredPosition("tblShifts"), 700u);
  // A table that sends nothing gets no stored position.
  EXPECT_FALSE(site.StoredPosition("tbAccessCtrlEvent").has_value());
}

// Once a whole table's largest key is stored, the table is not read again: keys 8 and 9 added
// later are not sent, and the position stays 7.
TEST(TableReader, WholeTableIsSentOnceAndAgainOnlyAfterAFailedUpload) {
  SiteDatabase site;
  site.ListTables({{"tblShifts", ""}});
  site.AddKeyedRows("tblShifts", 1, 7);
  CDBMonitor monitor;

  EXPECT_EQ(RowKeys(RunPass(monitor, site, Upload::kFailed).report, "tblShifts"), KeyRange(1, 7));
  EXPECT_EQ(RowKeys(RunPass(monitor, site, Upload::kSucceeded).report, "tblShifts"), KeyRange(1, 7));
  EXPECT_EQ(site.StoredPosition("tblShifts"), 7u);
  site.AddKeyedRows("tblShifts", 8, 9);
  EXPECT_TRUE(RowKeys(RunPass(monitor, site, Upload::kSucceeded).report, "tblShifts").empty());
  EXPECT_EQ(site.StoredPosition("tblShifts"), 7u);
}

// Seq, the first column, serves as the key here. The first window starts at the smallest key,
// 1001, and 1200 lies beyond this 100-key window, so it comes in a later pass.
TEST(TableReader, FirstWindowStartsAtTheSmallestKey) {
  SiteDatabase site;
  site.ListTables({{"tblReg", "100"}});
  // Inserted out of key order, so the first row of the table is not the
  // smallest key.
  site.Sql("CREATE TABLE tblReg (Seq INTEGER, Note TEXT);\n"
           "INSERT INTO tblReg VALUES (1050, 'b'), (1001, 'a'), (1200, 'c');\n");
  CDBMonitor monitor;

  std::string report = RunPass(monitor, site, Upload::kFailed).report;

  EXPECT_EQ(report,
            "<POSSOURCE>KXD</POSSOURCE>\r\n"
            "<tblReg><Seq>1001</Seq><Note>a</Note></tblReg>\r\n"
            "<tblReg><Seq>1050</Seq><Note>b</Note></tblReg>\r\n");
  // The failed upload brings the same window back; the success then stores its largest key, 1050.
  EXPECT_EQ(RunPass(monitor, site, Upload::kSucceeded).report, report);
  EXPECT_EQ(site.StoredPosition("tblReg"), 1050u);
  EXPECT_NE(RunPass(monitor, site, Upload::kSucceeded).report.find("<Seq>1200</Seq>"), std::string::npos);
}

// The stored position 10 is followed by a gap wider than the 2000-key window. The next pass must
// still reach 5000..5010 instead of reading empty windows.
TEST(TableReader, GapAsWideAsTheWindowDoesNotStallTheTable) {
  SiteDatabase site;
  site.ListTables({{"tblTrans", "2000"}});
  site.AddKeyedRows("tblTrans", 1, 10);
  site.AddKeyedRows("tblTrans", 5000, 5010);
  site.StorePosition("tblTrans", 10);
  CDBMonitor monitor;

  EXPECT_EQ(RowKeys(RunPass(monitor, site, Upload::kFailed).report, "tblTrans"), KeyRange(5000, 5010));
  EXPECT_EQ(site.StoredPosition("tblTrans"), 10u);
  EXPECT_EQ(RowKeys(RunPass(monitor, site, Upload::kSucceeded).report, "tblTrans"), KeyRange(5000, 5010));
  EXPECT_EQ(site.StoredPosition("tblTrans"), 5010u);
  // No key lies above 5010, so the table sends nothing until 9000 and 9001 arrive.
  EXPECT_TRUE(RowKeys(RunPass(monitor, site, Upload::kSucceeded).report, "tblTrans").empty());
  site.AddKeyedRows("tblTrans", 9000, 9001);
  EXPECT_EQ(RowKeys(RunPass(monitor, site, Upload::kSucceeded).report, "tblTrans"), KeyRange(9000, 9001));
}

// Without tblTables the monitor reads a fixed list of tables. Here tblTrans comes in a 2000-key
// window, so 2001..2100 wait, and tblReg sends its three keys.
TEST(TableReader, DatabaseWithoutTableListReadsTheFixedTables) {
  SiteDatabase site;
  site.AddKeyedRows("tblTrans", 1, 2100);
  site.AddKeyedRows("tblReg", 1, 3);
  CDBMonitor monitor;

  std::string report = RunPass(monitor, site, Upload::kSucceeded).report;

  EXPECT_EQ(RowKeys(report, "tblTrans"), KeyRange(1, 2000));
  EXPECT_EQ(RowKeys(report, "tblReg"), KeyRange(1, 3));
  // The ten fixed tables this database lacks are each logged and skipped.
  int missing = 0;
  for (const std::string& entry : site.LogEntries()) {
    // rfind(prefix, 0) == 0 tests that the entry starts with the prefix.
    if (entry.rfind("QMXQueryTable()!: Could not open recordset, query = SELECT * FROM ", 0) == 0) ++missing;
  }
  // Each absent fixed table logs one such entry, and ten are absent from this database.
  EXPECT_EQ(missing, 10);
  EXPECT_EQ(site.StoredPosition("tblTrans"), 2000u);
  EXPECT_EQ(site.StoredPosition("tblReg"), 3u);
}

// Three bad entries come first: a listed table that does not exist, one whose first column holds
// text, and a missing one with an empty limit. tblTrans after them is still sent in full.
TEST(TableReader, BadTablesTouchOnlyThemselves) {
  SiteDatabase site;
  site.ListTables({{"tblGone", "100"}, {"tblCodes", "100"}, {"tblMissing", ""}, {"tblTrans", "2000"}});
  site.Sql("CREATE TABLE tblCodes (Code TEXT, Note TEXT); INSERT INTO tblCodes VALUES ('abc', 'x');");
  site.AddKeyedRows("tblTrans", 1, 5);
  CDBMonitor monitor;

  std::string report = RunPass(monitor, site, Upload::kSucceeded).report;

  EXPECT_EQ(RowKeys(report, "tblTrans"), KeyRange(1, 5));
  EXPECT_EQ(report.find("tblCodes"), std::string::npos);
  EXPECT_EQ(site.StoredPosition("tblTrans"), 5u);
  // The whole log is compared: one entry for each bad table in list order, then the two shutdown
  // diagnostics.
  EXPECT_EQ(Joined(site.LogEntries()),
            "QMXQueryTransactions(): query: SELECT Top 1 * FROM tblGone, error code: -1, error message: "
            "no such table: tblGone (1)\n|"
            "QMXQueryTransactions(): Could not GetODBCFieldInfo, query: SELECT MIN(Code) FROM tblCodes WHERE Code > -1 "
            ", Error code: 13|"
            "QMXQueryTable()!: Could not open recordset, query = SELECT * FROM tblMissing, error code = -1|"
            "Diag: ProcessSource() -- QMXStop()|Diag: ProcessSource() -- ODBCStop()|");
}

// ProcessSource still returns true although /dev/full refuses every write. Positions saved after
// it do not move, so the next pass sends every row of both tables again.
TEST(TableReader, UnwritableReportMovesNoPosition) {
  SiteDatabase site;
  site.ListTables({{"tblTrans", "2000"}, {"tblShifts", ""}});
  site.AddKeyedRows("tblTrans", 1, 10);
  site.AddKeyedRows("tblShifts", 1, 2);
  CDBMonitor monitor;
  {
    platform::File full;
    ASSERT_TRUE(full.Open("/dev/full", platform::File::Access::kWrite, platform::File::Disposition::kOpenExisting,
                          platform::File::Share::kShared));
    EXPECT_TRUE(monitor.ProcessSource(full));
    monitor.SaveTblRecCountToReg();
  }
  std::string report = RunPass(monitor, site, Upload::kSucceeded).report;
  EXPECT_EQ(RowKeys(report, "tblTrans"), KeyRange(1, 10));
  EXPECT_EQ(RowKeys(report, "tblShifts"), KeyRange(1, 2));
}

TEST(TableReader, PositionsTheRegistryRefusesAreNeitherForgottenNorSentAgain) {
  if (!kFileSizeLimitWorks) GTEST_SKIP() << "no per-process file size limit makes the hive's rewrites fail here";
  SiteDatabase site;
  site.ListTables({{"tblTrans", "2000"}, {"tblLog", "100"}});
  site.AddKeyedRows("tblTrans", 1, 2);
  site.AddKeyedRows("tblLog", 1, 1);
  CDBMonitor monitor;
  RunPass(monitor, site, Upload::kSucceeded);
  ASSERT_EQ(site.StoredPosition("tblTrans"), 2u);
  {
    HiveWriteBlock blocked;
    ASSERT_TRUE(blocked.blocking());
    site.AddKeyedRows("tblTrans", 3, 4);
    EXPECT_EQ(RowKeys(RunPass(monitor, site, Upload::kSucceeded).report, "tblTrans"), KeyRange(3, 4));
    site.AddKeyedRows("tblTrans", 5, 6);
    EXPECT_EQ(RowKeys(RunPass(monitor, site, Upload::kSucceeded).report, "tblTrans"), KeyRange(5, 6));
    // A failed upload goes back to what the server acknowledged, not further.
    site.AddKeyedRows("tblTrans", 7, 7);
    // The failed upload falls back to the last acknowledged key held in memory, not to the stored
    // 2, so only 7 comes again.
    EXPECT_EQ(RowKeys(RunPass(monitor, site, Upload::kFailed).report, "tblTrans"), KeyRange(7, 7));
    EXPECT_EQ(RowKeys(RunPass(monitor, site, Upload::kSucceeded).report, "tblTrans"), KeyRange(7, 7));
    EXPECT_TRUE(RowKeys(RunPass(monitor, site, Upload::kSucceeded).report, "tblTrans").empty());
    EXPECT_EQ(site.StoredPosition("tblTrans"), 2u);
  }
  const std::string log = Joined(site.LogEntries());
  int said = 0;
  // The store fails on several passes, but its error is logged only once.
  for (const std::string& entry : site.LogEntries()) said += entry.rfind("SaveTblRecCountToReg() Error 1016: ", 0) == 0;
  EXPECT_EQ(said, 1) << log;
  EXPECT_NE(log.find("Could not store tblTrans 4; the next pass goes on from there and the store is tried "
                     "again each cycle.|"),
            std::string::npos)
      << log;

  // The next pass stores them first, whether or not its own upload succeeds.
  EXPECT_TRUE(RowKeys(RunPass(monitor, site, Upload::kFailed).report, "tblTrans").empty());
  // Once writes succeed again, the first pass stores the pending 7, and tblLog's 1 with it,
  // although its own upload failed.
  EXPECT_EQ(site.StoredPosition("tblTrans"), 7u);
  EXPECT_EQ(site.StoredPosition("tblLog"), 1u);
  EXPECT_NE(Joined(site.LogEntries()).find("Diag: SaveTblRecCountToReg() -- the positions are stored again|"),
            std::string::npos);
}

// The positions of all three tables reached in one pass go into the registry in a single write, as
// HiveWriteCount counts it.
TEST(TableReader, APassStoresTheReachedPositionsInOneRegistryWrite) {
  SiteDatabase site;
  site.ListTables({{"tblTrans", "2000"}, {"tblLog", "100"}, {"tblReg", "100"}});
  for (const char* table : {"tblTrans", "tblLog", "tblReg"}) site.AddKeyedRows(table, 1, 3);
  CDBMonitor monitor;
  RunPass(monitor, site, Upload::kSucceeded);
  for (const char* table : {"tblTrans", "tblLog", "tblReg"}) site.AddKeyedRows(table, 4, 5);

  HiveWriteCount writes;
  // Skipped where the registry is no file the counter can watch.
  if (!writes.counting()) GTEST_SKIP() << "the registry is no file to watch here";
  RunPass(monitor, site, Upload::kSucceeded);

  EXPECT_EQ(writes.Count(), 1);
  EXPECT_EQ(site.StoredPosition("tblTrans"), 5u);
  EXPECT_EQ(site.StoredPosition("tblLog"), 5u);
  EXPECT_EQ(site.StoredPosition("tblReg"), 5u);
}

// Only a value of exactly four bytes is taken as a position, whatever its registry type; the 2-
// and 8-byte values leave the table read from key 1.
TEST(TableReader, PositionIsAnyValueOfFourBytes) {
  struct Case {
    const char* name;
    uint32_t type;
    std::string bytes;
    int firstKeySent;
  };
  const Case cases[] = {
      {"dword", platform::kRegDword, std::string("\x05\x00\x00\x00", 4), 6},
      {"binary of 4 bytes", platform::kRegBinary, std::string("\x05\x00\x00\x00", 4), 6},
      {"text of 4 bytes", 1, std::string("\x05\x00\x00\x00", 4), 6},
      {"binary of 2 bytes", platform::kRegBinary, std::string("\x05\x00", 2), 1},
      {"binary of 8 bytes", platform::kRegBinary, std::string("\x05\x00\x00\x00\x00\x00\x00\x00", 8), 1},
  };
  for (const Case& c : cases) {
    SiteDatabase site;
    site.ListTables({{"tblTrans", "2000"}});
    site.AddKeyedRows("tblTrans", 1, 8);
    platform::RegistryKey key;
    ASSERT_EQ(key.Create(platform::Hive::kLocalMachine, "SOFTWARE\\Quintrel Technologies, Inc.\\Tessiva"), 0);
    ASSERT_EQ(key.SetValue("tblTrans", c.type, c.bytes.data(), static_cast<uint32_t>(c.bytes.size())), 0);
    // A new site and monitor per case, so each reads only the value written just before.
    CDBMonitor monitor;
    EXPECT_EQ(RowKeys(RunPass(monitor, site, Upload::kFailed).report, "tblTrans"), KeyRange(c.firstKeySent, 8))
        << c.name;
  }
}

// tblTables exists but names its column Name, not TableName. The query fails and the driver's
// message is logged as it comes, so no table is read and the report holds only the header.
TEST(TableReader, TableListWithoutItsColumnsLogsTheDriversMessage) {
  SiteDatabase site;
  site.Sql("CREATE TABLE tblTables (Name TEXT, SendLimit TEXT); INSERT INTO tblTables VALUES ('tblReg', '');");
  site.AddKeyedRows("tblReg", 1, 3);
  CDBMonitor monitor;

  EXPECT_EQ(RunPass(monitor, site, Upload::kSucceeded).report, "<POSSOURCE>KXD</POSSOURCE>\r\n");
  const std::string log = Joined(site.LogEntries());
  EXPECT_EQ(log.rfind("CDBMonitor::GetTableNames() Error: no such column: TableName", 0), 0u) << log;
  EXPECT_EQ(log.find("Error #"), std::string::npos) << log;
}

}  // namespace
