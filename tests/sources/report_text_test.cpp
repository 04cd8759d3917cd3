// The text of the rows as the report carries them, read through the driver.
#include <gtest/gtest.h>

#include "file_size_limit.h"
#include "monitor_pass.h"
#include "platform/file.h"
#include "site_database.h"
#include "sources/db_monitor.h"

namespace {

TEST(ReportText, ValuesAreWrittenWholeWithOnlyAngleBracketsAndFldSqlChanged) {
  SiteDatabase site;
  site.ListTables({{"tblReg", ""}});
  site.Sql(
      "CREATE TABLE tblReg (ID INTEGER PRIMARY KEY, Note TEXT, FLDSQL TEXT, Other TEXT);\n"
      "INSERT INTO tblReg VALUES (1, 'a<b', NULL, 'a & b \"q\"');\n"
      "INSERT INTO tblReg VALUES (2, '</x>', 'SELECT *' || char(13, 10) || 'FROM t' || char(9) || 'WHERE' ||"
      " char(10) || 'x', 'line' || char(13, 10) || 'two');\n"
      "INSERT INTO tblReg VALUES (3, CAST(X'E9FC80' AS TEXT), NULL, NULL);\n"
      "INSERT INTO tblReg VALUES (4, replace(hex(zeroblob(50000)), '0', 'x') || 'END', '', '');\n");
  CDBMonitor monitor;

  std::string report = RunPass(monitor, site, Upload::kSucceeded).report;

  const std::string longValue = std::string(100000, 'x') + "END";
  EXPECT_EQ(report,
            "<POSSOURCE>KXD</POSSOURCE>\r\n"
            "<tblReg><ID>1</ID><Note>a{b</Note><FLDSQL></FLDSQL><Other>a & b \"q\"</Other></tblReg>\r\n"
            "<tblReg><ID>2</ID><Note>{/x}</Note><FLDSQL>SELECT *  FROM t WHERE x</FLDSQL>"
            "<Other>line\r\ntwo</Other></tblReg>\r\n"
            "<tblReg><ID>3</ID><Note>\xE9\xFC\x80</Note><FLDSQL></FLDSQL><Other></Other></tblReg>\r\n"
            "<tblReg><ID>4</ID><Note>" + longValue + "</Note><FLDSQL></FLDSQL><Other></Other></tblReg>\r\n");
  EXPECT_EQ(site.StoredPosition("tblReg"), 4u);
}

TEST(ReportText, FullDiskKeepsEveryWholeRowBeforeIt) {
  // Rows are written many to one call; a disk that fills up part way still
  // keeps exactly the whole rows that fit, and never part of one.
  if (!kFileSizeLimitWorks) GTEST_SKIP() << "no per-process file size limit stands in for a full disk here";
  SiteDatabase site;
  site.ListTables({{"tblTrans", "2000"}});
  site.AddKeyedRows("tblTrans", 1, 1500);
  CDBMonitor monitor;
  const std::string path = site.dir().File("full.xml");
  constexpr uint64_t kRoom = 20000;
  {
    platform::File report;
    ASSERT_TRUE(report.Open(path, platform::File::Access::kWrite, platform::File::Disposition::kCreateAlways));
    FileSizeLimit full(kRoom);
    EXPECT_TRUE(monitor.ProcessSource(report));
  }
  std::string text;
  ASSERT_TRUE(platform::ReadWholeFile(path, &text));
  const std::vector<int> keys = RowKeys(text, "tblTrans");
  ASSERT_FALSE(keys.empty());
  EXPECT_EQ(keys, KeyRange(1, static_cast<int>(keys.size())));
  EXPECT_LT(keys.size(), 1500u);
  EXPECT_EQ(text.substr(text.size() - 13), "</tblTrans>\r\n");
  // The next row would not have fit.
  const size_t rowBytes = text.size() - text.rfind("<tblTrans>");
  EXPECT_GT(text.size() + rowBytes + 2, kRoom);  // a later key has at most one more digit
}

}  // namespace
