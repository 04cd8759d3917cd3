// The station host with the agent library, end to end: a site set up in the
// registry reports to a real FTP server at once and every work cycle, and
// Ctrl-C or SIGTERM ends the run as "Exit" does.
#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "ftp_server.h"
#include "platform/registry.h"
#include "registry_sandbox.h"
#include "station_sandbox.h"

namespace {

constexpr char kSettingsKey[] = "SOFTWARE\\Quintrel Technologies, Inc.\\TessivaREG";
constexpr int kPatienceMs = 30000;

template <typename Condition>
bool Eventually(Condition condition) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kPatienceMs);
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}

class StationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(ftp_.Start({{"site1234", "s3cret", uploads_.path(), kFtpReadWrite}}));
  }

  // A site as support sets one up: a site id, the server with its port, the
  // account, and a short work cycle.
  void SetUpSite(uint32_t workCycleMs) {
    platform::RegistryKey key;
    ASSERT_EQ(key.Create(platform::Hive::kLocalMachine, kSettingsKey), 0);
    key.SetString("NetSiteID", "1234");
    key.SetString("NetSiteIP", ftp_.Address());
    key.SetString("NetUserID", "site1234");
    key.SetString("NetPassword", "s3cret");
    key.SetDword("Work Cycle", workCycleMs);
  }

  std::vector<std::string> Uploaded() const { return FilesIn(uploads_.path()); }

  RegistrySandbox registry_;  // inherited by the station processes
  TempDir uploads_;
  FtpServer ftp_;
  StationSandbox station_ {STATION_LIBRARY};
};

size_t CountOf(const std::string& text, const std::string& what) {
  size_t count = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++count;
  return count;
}

TEST_F(StationTest, SiteReportsAtOnceAndEveryWorkCycleUntilTerminated) {
  SetUpSite(1000);
  ChildProcess station;
  ASSERT_TRUE(station_.Start(&station));
  ASSERT_TRUE(Eventually([&] { return Uploaded().size() >= 2; })) << station_.ErrorOutput();

  station.Signal(SIGTERM);
  int exitCode = -1;
  ASSERT_TRUE(station.WaitForExit(kPatienceMs, &exitCode));
  EXPECT_EQ(exitCode, 0) << station_.ErrorOutput();

  const std::string log = station_.DiagnosticLog();
  EXPECT_EQ(CountOf(log, "] Trellane started.\r\n"), 1u) << log;
  EXPECT_EQ(CountOf(log, "] Trellane exited.\r\n"), 1u) << log;
  EXPECT_LT(log.find("Trellane started."), log.find("Trellane exited."));
  EXPECT_FALSE(std::filesystem::exists(station_.WorkFile("1234.xml")));

  // What support sees of the first report.
  std::string shown;
  ASSERT_EQ(RunToEnd({REPORT_TOOL, "show", uploads_.path() + "/" + Uploaded()[0]}, &shown), 0);
  EXPECT_EQ(shown.rfind("<File>\n<CurrCompTime>", 0), 0u) << shown;
  EXPECT_NE(shown.find("\n<Version>" TRELLANE_VERSION "</Version>\n"), std::string::npos) << shown;
  EXPECT_EQ(shown.substr(shown.size() - 8), "</File>\n") << shown;
}

TEST_F(StationTest, CtrlCEndsTheRunAsExitDoes) {
  SetUpSite(3600000);
  ChildProcess station;
  ASSERT_TRUE(station_.Start(&station));
  ASSERT_TRUE(Eventually([&] { return Uploaded().size() == 1; })) << station_.ErrorOutput();
  station.Signal(SIGINT);
  int exitCode = -1;
  ASSERT_TRUE(station.WaitForExit(kPatienceMs, &exitCode));
  EXPECT_EQ(exitCode, 0);
  EXPECT_EQ(CountOf(station_.DiagnosticLog(), "] Trellane exited.\r\n"), 1u);
  EXPECT_EQ(Uploaded().size(), 1u);
}

TEST_F(StationTest, SiteWithoutSiteIdEndsTheRunAtOnceSayingSo) {
  EXPECT_EQ(station_.Run(kPatienceMs), 0) << station_.ErrorOutput();
  const std::string log = station_.DiagnosticLog();
  const size_t started = log.find("] Trellane started.");
  const size_t noSite = log.find("No site ID is stored");
  const size_t exited = log.find("] Trellane exited.");
  ASSERT_NE(noSite, std::string::npos) << log;
  EXPECT_LT(started, noSite);
  EXPECT_LT(noSite, exited);
  EXPECT_TRUE(Uploaded().empty());
}

}  // namespace
