// The upload against a real FTP server: stored, refused store, unreachable
// server, the password kept out of the log, and never the same remote name.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "platform/file.h"
#include "platform/ftp_client.h"
#include "report/remote_file_name.h"
#include "report/report_upload.h"
#include "report/server_account.h"
#include "hive_write_block.h"
#include "report_site.h"

namespace {

constexpr char kReportBytes[] = "\x01\x02\x00\xff encrypted report \r\n\x1a";

class UploadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The length is the array size minus the terminator, so the embedded zero byte is kept;
    // constructing from a plain C string would stop at it.
    report_ = std::string(kReportBytes, sizeof kReportBytes - 1);
    WriteFileText(site_.WorkFile("1234.xml"), report_);
    // Two accounts: the site user can write into its directory and the viewer can only read, which
    // the refused-store tests rely on.
    ASSERT_TRUE(server_.Start({{kSiteUser, kSitePassword, site_.FtpDir("site"), kFtpReadWrite},
                               {"viewer", "view-only", site_.FtpDir("viewer"), kFtpReadOnly}}));
  }

  // Every upload targets the running server's address with site id 1234, matching the 1234.xml
  // that SetUp writes.
  ServerAccount Account(const std::string& user, const std::string& password) const {
    return ServerAccount {server_.Address(), user, password, "1234"};
  }

  ReportSite site_;
  FtpServer server_;
  std::string report_;
};

// The second count of a remote name such as 1234_1184544000.xml.
long SecondsOf(const std::string& name) { return std::atol(name.substr(name.find('_') + 1).c_str()); }

TEST_F(UploadTest, StoresTheFileByteForByteUnderTheSiteAndTime) {
  // The clock is read before the upload, so the seconds in the remote name must be at least this
  // value.
  const long before = static_cast<long>(std::time(nullptr));
  ASSERT_TRUE(SendReport(Account(kSiteUser, kSitePassword), "1234.xml"));
  auto names = FilesIn(site_.FtpDir("site"));
  ASSERT_EQ(names.size(), 1u);
  // rfind from position 0 only tests the prefix: a result of 0 means the name starts with 1234_.
  EXPECT_EQ(names[0].rfind("1234_", 0), 0u);
  EXPECT_EQ(names[0].substr(names[0].size() - 4), ".xml");
  EXPECT_GE(SecondsOf(names[0]), before);
  EXPECT_EQ(ReadFileText(site_.FtpDir("site") + "/" + names[0]), report_);
  EXPECT_TRUE(platform::FileExists(site_.WorkFile("1234.xml")));  // the cycle deletes it, not the upload
  // A successful upload writes nothing to the diagnostic log.
  EXPECT_EQ(site_.LogText(), "");
}

TEST_F(UploadTest, UploadsInTheSameSecondGetNamesOfTheirOwn) {
  // Three uploads usually fall within one second, yet each remote name must take a later second
  // than the one before.
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(SendReport(Account(kSiteUser, kSitePassword), "1234.xml"));
  auto names = FilesIn(site_.FtpDir("site"));
  ASSERT_EQ(names.size(), 3u);
  EXPECT_LT(SecondsOf(names[0]), SecondsOf(names[1]));
  EXPECT_LT(SecondsOf(names[1]), SecondsOf(names[2]));
}

// The viewer logs in but cannot store. Exactly one PutFile line is expected, and no FTP Error
// line, which the unreachable-server test shows for a failed connection.
TEST_F(UploadTest, StoreRefusedAfterLoginIsTheOnePutFileLine) {
  EXPECT_FALSE(SendReport(Account("viewer", "view-only"), "1234.xml"));
  EXPECT_TRUE(FilesIn(site_.FtpDir("viewer")).empty());
  EXPECT_EQ(site_.CountInLog("] Error in FTP PutFile statement of SendData.\r\n"), 1);
  EXPECT_EQ(site_.CountInLog("FTP Error"), 0);
}

TEST_F(UploadTest, UnreachableServerLogsTheErrorWithTheMaskedPassword) {
  const ServerAccount account = Account(kSiteUser, kSitePassword);
  // The account is built before Stop, so it carries the address the server had while running.
  server_.Stop();
  EXPECT_FALSE(SendReport(account, "1234.xml"));
  // The password shows up as eight asterisks in the error line; the later check confirms the real
  // password appears nowhere in the log.
  EXPECT_EQ(site_.CountInLog("] FTP Error: 12029, 1=" + account.serverAddress + ", 2=site1234, 3=********\r\n"), 1);
  // Only libcurl adds a detail in brackets; WinINet has none for a refused connection.
  EXPECT_EQ(site_.CountInLog("] Send Data Error: A connection with the server could not be established"), 1);
  EXPECT_EQ(site_.CountInLog(kSitePassword), 0);
  // No PutFile line: a connection that never opens is logged apart from a failed store.
  EXPECT_EQ(site_.CountInLog("PutFile"), 0);
}

TEST_F(UploadTest, MissingLocalFileIsAFailedPut) {
  // A local file that does not exist is logged with the same PutFile line as a refused store.
  EXPECT_FALSE(SendReport(Account(kSiteUser, kSitePassword), "missing.xml"));
  EXPECT_EQ(site_.CountInLog("] Error in FTP PutFile statement of SendData.\r\n"), 1);
  EXPECT_TRUE(FilesIn(site_.FtpDir("site")).empty());
}

TEST(RemoteFileNameTest, TakesTheNextFreeSecondWhenOneIsUsed) {
  // Being 100000 seconds ahead keeps these names clear of any second the clock or earlier uploads
  // in this process could have reached.
  const std::time_t later = std::time(nullptr) + 100000;
  const std::string first = NextRemoteFileName("1234", later);
  EXPECT_EQ(first, "1234_" + std::to_string(later) + ".xml");
  EXPECT_EQ(NextRemoteFileName("1234", later), "1234_" + std::to_string(later + 1) + ".xml");
  // The next name follows the last second used, whatever the site id and even for an earlier time:
  // later - 5 still gives later + 2.
  EXPECT_EQ(NextRemoteFileName("77", later - 5), "77_" + std::to_string(later + 2) + ".xml");
}

TEST_F(UploadTest, NamesGoOnAfterTheLastNameOfAnEarlierRunThatRanAheadOfTheClock) {
  // An earlier run with a work cycle of 0 took names far ahead of the clock
  // and was restarted at once.
  const long now = static_cast<long>(std::time(nullptr));
  // A name 5000 seconds ahead of now, stored under Last Report Name as an earlier run would have
  // left it.
  const std::string earlier = "1234_" + std::to_string(now + 5000) + ".xml";
  site_.StoreSetting("Last Report Name", earlier);
  WriteFileText(site_.FtpDir("site") + "/" + earlier, "delivered by the earlier run");

  // The upload continues one second after the stored name, at now + 5001, instead of going back to
  // the clock, so the earlier run's file is left untouched.
  ASSERT_TRUE(SendReport(Account(kSiteUser, kSitePassword), "1234.xml"));
  const std::string next = "1234_" + std::to_string(now + 5001) + ".xml";
  EXPECT_EQ(ReadFileText(site_.FtpDir("site") + "/" + earlier), "delivered by the earlier run");
  EXPECT_EQ(ReadFileText(site_.FtpDir("site") + "/" + next), report_);
  // The name just used becomes the new Last Report Name.
  EXPECT_EQ(site_.StoredSetting("Last Report Name"), next);
}

TEST_F(UploadTest, NameThatCannotBeKeptIsLoggedOnceAndStillUnique) {
#ifdef _WIN32
  GTEST_SKIP() << "the hive's write failure is made by a POSIX file size limit";
#endif
  site_.StoreSetting("NetSiteID", "1234");
  const std::string first = NextRemoteFileName("1234", std::time(nullptr));
  {
    // While the hive cannot be written, names still advance in memory, but storing them fails.
    HiveWriteBlock blocked;
    ASSERT_TRUE(blocked.blocking());
    EXPECT_NE(NextRemoteFileName("1234", std::time(nullptr)), first);
    NextRemoteFileName("1234", std::time(nullptr));
  }
  // Two blocked calls produce a single log line: the failure is reported once.
  EXPECT_EQ(site_.CountInLog("] SendData() Error 1016: Could not keep the report name 1234_"), 1);
  // The stored name stays the one kept before the block.
  EXPECT_EQ(site_.StoredSetting("Last Report Name"), first);
}

// Only a trailing :port in 1..65535 is split off. With 0, 65536, a non-number or a bare IPv6
// address, the whole text stays the host and the port is 21. A bracketed IPv6 host keeps its
// brackets.
TEST(ServerAddressTest, PortIsTakenFromTheAddressOr21) {
  struct Case {
    const char* address;
    const char* host;
    int port;
  };
  const Case cases[] = {
      {"ftp.vududizir.example", "ftp.vududizir.example", 21},
      {"127.0.0.1:2121", "127.0.0.1", 2121},
      {"host:0", "host:0", 21},
      {"host:65536", "host:65536", 21},
      {"host:ftp", "host:ftp", 21},
      {"::1", "::1", 21},
      {"[::1]:2121", "[::1]", 2121},
  };
  for (const Case& c : cases) {
    std::string host;
    int port = 0;
    platform::SplitServerAddress(c.address, &host, &port);
    EXPECT_EQ(host, c.host) << c.address;
    EXPECT_EQ(port, c.port) << c.address;
  }
}

}  // namespace
