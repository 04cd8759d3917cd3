// The FTP client seam against a real FTP server, the same on every target:
// a passive store, an active fetch sharing the session, and each failure
// with its WinINet number.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "ftp_server.h"
#include "platform/errors.h"
#include "platform/ftp_client.h"
#include "platform/ftp_client_errors.h"
#include "temp_dir.h"

namespace {

using platform::FtpClient;
using platform::FtpMode;
using platform::FtpOutcome;
using platform::FtpResult;

// Matches the account the fixture grants read-write on the "site" directory.
constexpr char kUser[] = "site1234";
constexpr char kPassword[] = "s3cret-Pa55";
constexpr char kAgent[] = "Trellane/1.0";
// Every byte value, line breaks and end-of-file marks included: the
// transfers must be binary both ways.
std::string AllBytes() {
  // 40 rounds of 0 to 255 make 10240 bytes, each value 40 times.
  std::string bytes;
  for (int round = 0; round < 40; ++round) {
    for (int i = 0; i < 256; ++i) bytes += static_cast<char>(i);
  }
  return bytes;
}

// SetUp creates "site" and "viewer" under the temporary directory and starts the server with two
// accounts: kUser may read and write "site", and "viewer" may only read "viewer".
class FtpClientTest : public ::testing::Test {
 public:
  void SetUp() override {
    std::filesystem::create_directories(Dir("site"));
    std::filesystem::create_directories(Dir("viewer"));
    ASSERT_TRUE(server_.Start({{kUser, kPassword, Dir("site"), kFtpReadWrite},
                               {"viewer", "view-only", Dir("viewer"), kFtpReadOnly}}));
  }

  // Maps a name to a path inside the test's temporary directory.
  std::string Dir(const std::string& name) const { return dir_.File(name); }

  // An account pointing at this fixture's running server.
  platform::FtpAccount Account(const std::string& user, const std::string& password) const {
    return {server_.Address(), user, password};
  }

  TempDir dir_;
  FtpServer server_;
};

TEST_F(FtpClientTest, PassivePutAndActiveGetCarryEveryByte) {
  const std::string bytes = AllBytes();
  WriteFileText(dir_.File("1234.xml"), bytes);
  {
    FtpClient client(kAgent, Account(kUser, kPassword), FtpMode::kPassive);
    const FtpResult put = client.PutFile(dir_.File("1234.xml"), "1234_1184544000.xml");
    ASSERT_TRUE(put.Done()) << put.message;
  }
  // Checked after the block so the storing client has been destroyed before the server's copy is
  // compared.
  EXPECT_EQ(ReadFileText(Dir("site") + "/1234_1184544000.xml"), bytes);

  FtpClient client("station", Account(kUser, kPassword), FtpMode::kActive);
  std::string start;
  // ReadFile returns only the first 300 bytes. The same client then fetches the whole file, so
  // both transfers share one session.
  const FtpResult read = client.ReadFile("1234_1184544000.xml", 300, &start);
  ASSERT_TRUE(read.Done()) << read.message;
  EXPECT_EQ(start, bytes.substr(0, 300));
  const FtpResult get = client.GetFile("1234_1184544000.xml", dir_.File("copy.new"));
  ASSERT_TRUE(get.Done()) << get.message;
  EXPECT_EQ(ReadFileText(dir_.File("copy.new")), bytes);
}

TEST_F(FtpClientTest, RefusedLoginIsItsOwnOutcome) {
  // A wrong password must be reported as its own outcome in both passive and active mode.
  for (FtpMode mode : {FtpMode::kPassive, FtpMode::kActive}) {
    WriteFileText(dir_.File("1234.xml"), "report");
    FtpClient client(kAgent, Account(kUser, "not-the-password"), mode);
    const FtpResult result = client.PutFile(dir_.File("1234.xml"), "1234.xml");
    EXPECT_EQ(result.outcome, FtpOutcome::kLoginRefused);
    // Windows says 12014, Wine 12015.
    EXPECT_TRUE(platform::IsRefusedLogin(result.errorCode)) << result.errorCode;
  }
  // Neither refused login stored anything.
  EXPECT_TRUE(FilesIn(Dir("site")).empty());
}

TEST_F(FtpClientTest, EachFailureHasItsOutcomeAndNumber) {
  WriteFileText(dir_.File("1234.xml"), "report");
  WriteFileText(Dir("viewer") + "/station.ver", "1.0.0.2\r\n");
  WriteFileText(dir_.File("station.new"), "kept");
  struct Case {
    const char* name;
    FtpOutcome outcome;
    long code;
    FtpResult (*run)(FtpClientTest&);
  };
  // Each case runs its own client and expects an outcome and error code. The read-only account is
  // refused a store and a missing file, and a fetch onto an existing local file fails with
  // kErrFileExists.
  const Case cases[] = {
      {"store refused", FtpOutcome::kRefused, platform::kInetErrExtendedError,
       [](FtpClientTest& t) {
         FtpClient client(kAgent, t.Account("viewer", "view-only"), FtpMode::kPassive);
         return client.PutFile(t.dir_.File("1234.xml"), "1234.xml");
       }},
      {"no such remote file", FtpOutcome::kRefused, platform::kInetErrExtendedError,
       [](FtpClientTest& t) {
         FtpClient client(kAgent, t.Account("viewer", "view-only"), FtpMode::kActive);
         return client.GetFile("missing.new", t.dir_.File("missing.new"));
       }},
      {"local file exists", FtpOutcome::kLocalFile, platform::kErrFileExists,
       [](FtpClientTest& t) {
         FtpClient client(kAgent, t.Account("viewer", "view-only"), FtpMode::kActive);
         return client.GetFile("station.ver", t.dir_.File("station.new"));
       }},
  };
  for (const Case& c : cases) {
    const FtpResult result = c.run(*this);
    EXPECT_EQ(result.outcome, c.outcome) << c.name << ": " << result.message;
    EXPECT_EQ(result.errorCode, c.code) << c.name;
  }
  // The viewer directory still holds only station.ver, so the refused store left nothing behind.
  EXPECT_TRUE(FilesIn(Dir("viewer")) == std::vector<std::string>{"station.ver"});
  // The existing local file kept its contents, so GetFile did not overwrite it.
  EXPECT_EQ(ReadFileText(dir_.File("station.new")), "kept");
}

TEST_F(FtpClientTest, UnreachableServerIsNotConnected) {
  WriteFileText(dir_.File("1234.xml"), "report");
  const platform::FtpAccount account = Account(kUser, kPassword);
  // The address is taken before the server stops, so the client dials a port where nothing
  // listens.
  server_.Stop();
  FtpClient client(kAgent, account, FtpMode::kPassive);
  const FtpResult result = client.PutFile(dir_.File("1234.xml"), "1234.xml");
  EXPECT_EQ(result.outcome, FtpOutcome::kNotConnected);
  EXPECT_EQ(result.errorCode, platform::kInetErrCannotConnect);
  // rfind at position 0 checks that the message begins with this system text.
  EXPECT_EQ(result.message.rfind("A connection with the server could not be established", 0), 0u);
}

}  // namespace
