// The text of the rows as the report carries them, read through the driver.
#include <gtest/gtest.h>

#include "monitor_pass.h"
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

}  // namespace
