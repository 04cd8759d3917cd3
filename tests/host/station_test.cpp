// The station host with the agent library, end to end: a site set up in the
// registry reports to a real FTP server at once and every work cycle, and
// Ctrl-C or SIGTERM ends the run as "Exit" does.
#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>

#include "ftp_server.h"
#include "platform/registry.h"
#include "registry_sandbox.h"
#include "station_sandbox.h"
#include "virtual_display.h"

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

// A key line broken by hand in the hive that holds the site's account: the
// account is not missing, it cannot be read. The run ends at once as failed,
// so station exits 1; the log names the registry's error with the file and
// line; the hive is left as it was.
TEST_F(StationTest, DamagedHiveEndsTheRunAsFailedNamingTheFileAndLine) {
  SetUpSite(3600000);
  const std::string hive = registry_.root() + "/HKEY_LOCAL_MACHINE.reg";
  const std::string damaged = ReadFileText(hive) + "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Broken\n";
  WriteFileText(hive, damaged);
  const std::string brokenLine = "HKEY_LOCAL_MACHINE.reg, line " + std::to_string(CountOf(damaged, "\n"));

  EXPECT_EQ(station_.Run(kPatienceMs), 1) << station_.ErrorOutput();
  const std::string log = station_.DiagnosticLog();
  const size_t error = log.find("SettleAccountAtStart() Error 1015: The configuration registry database is corrupt. ");
  ASSERT_NE(error, std::string::npos) << log;
  EXPECT_NE(log.find(brokenLine, error), std::string::npos) << log;
  EXPECT_NE(log.find("the run ends without reporting and the registry is left as it is.", error), std::string::npos);
  EXPECT_EQ(log.find("No site ID is stored"), std::string::npos) << log;
  EXPECT_LT(error, log.find("] Trellane exited."));
  EXPECT_NE(station_.ErrorOutput().find("station: the agent could not run; its diagnostic log says why"),
            std::string::npos)
      << station_.ErrorOutput();
  EXPECT_EQ(ReadFileText(hive), damaged);
  EXPECT_TRUE(Uploaded().empty());
}

#ifdef TRELLANE_WITH_UI
// What a run on a desktop host meets: a display that answers, one that does
// not (started before X, a stale DISPLAY), and windows turned off on purpose.
// Either way the site reports, the log says whether windows are shown, and
// the console stays free of Qt's remarks.
struct DisplayCase {
  const char* what;  // the test's name
  bool realDisplay;
  std::optional<std::string> noWindows;
  const char* logged;  // what the log says about windows; null for nothing
};

void PrintTo(const DisplayCase& c, std::ostream* out) { *out << c.what; }

class StationDisplayTest : public StationTest, public ::testing::WithParamInterface<DisplayCase> {};

TEST_P(StationDisplayTest, SiteReportsAndTheLogSaysWhetherWindowsAreShown) {
  const DisplayCase& c = GetParam();
  VirtualDisplay x;
  std::string display = UnansweredDisplayName();
  if (c.realDisplay) {
    ASSERT_TRUE(x.Start());
    display = x.Name();
  }
  ScopedEnvironment displayVariable("DISPLAY", display);
  ScopedEnvironment noWayland("WAYLAND_DISPLAY", std::nullopt);
  ScopedEnvironment anyPlatform("QT_QPA_PLATFORM", std::nullopt);
  ScopedEnvironment noRuntimeDir("XDG_RUNTIME_DIR", std::nullopt);
  ScopedEnvironment noWindows("TRELLANE_NO_WINDOWS", c.noWindows);
  SetUpSite(3600000);

  ChildProcess station;
  ASSERT_TRUE(station_.Start(&station));
  ASSERT_TRUE(Eventually([&] { return Uploaded().size() == 1; })) << station_.ErrorOutput();
  station.Signal(SIGTERM);
  int exitCode = -1;
  ASSERT_TRUE(station.WaitForExit(kPatienceMs, &exitCode));
  EXPECT_EQ(exitCode, 0) << station_.ErrorOutput();

  const std::string log = station_.DiagnosticLog();
  if (c.logged == nullptr) {
    EXPECT_EQ(log.find("running without windows"), std::string::npos) << log;
  } else {
    std::string expected = std::string("EnsureUiApplication() Diag: ") + c.logged;
    if (size_t at = expected.find("{display}"); at != std::string::npos) expected.replace(at, 9, display);
    EXPECT_NE(log.find(expected), std::string::npos) << log;
  }
  EXPECT_EQ(station_.ErrorOutput(), "");
}

INSTANTIATE_TEST_SUITE_P(
    Displays, StationDisplayTest,
    ::testing::Values(
        DisplayCase {"Unreachable", false, std::nullopt,
                     "the display \"{display}\" cannot be reached; running without windows."},
        DisplayCase {"Real", true, std::nullopt, nullptr},
        DisplayCase {"RealTurnedOff", true, std::string("1"), "TRELLANE_NO_WINDOWS is set; running without windows."},
        DisplayCase {"RealSwitchAtZero", true, std::string("0"), nullptr}),
    [](const ::testing::TestParamInfo<DisplayCase>& info) { return std::string(info.param.what); });
#endif

}  // namespace
