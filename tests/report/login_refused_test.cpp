// A refused login is logged once for as long as the library is loaded. The
// mark lives for the whole process, so this test has a program of its own.
#include <gtest/gtest.h>

#include "report/report_upload.h"
#include "report/server_account.h"
#include "report_site.h"

namespace {

TEST(LoginRefusedTest, IsLoggedOnceWithoutThePassword) {
  ReportSite site;
  WriteFileText(site.WorkFile("1234.xml"), "report");
  FtpServer server;
  ASSERT_TRUE(server.Start({{kSiteUser, kSitePassword, site.FtpDir("site"), kFtpReadWrite}}));
  const ServerAccount wrongPassword {server.Address(), kSiteUser, "not-the-password", "1234"};
  const ServerAccount unknownUser {server.Address(), "nobody", kSitePassword, "1234"};

  EXPECT_FALSE(SendReport(wrongPassword, "1234.xml"));
  EXPECT_FALSE(SendReport(unknownUser, "1234.xml"));
  EXPECT_FALSE(SendReport(wrongPassword, "1234.xml"));

  EXPECT_EQ(site.CountInLog("] Invalid User ID or Password to Vududizir server.\r\n"), 1);
  EXPECT_EQ(site.CountInLog("FTP Error"), 0);
  EXPECT_EQ(site.CountInLog("PutFile"), 0);
  EXPECT_EQ(site.CountInLog("not-the-password"), 0);
  EXPECT_TRUE(FilesIn(site.FtpDir("site")).empty());
}

}  // namespace
