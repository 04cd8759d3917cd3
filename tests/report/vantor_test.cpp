// Whole report cycles of CVantor against a real FTP server, and the report
// thread's waits.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "config/settings.h"
#include "crypto/report_decryption.h"
#include "platform/file.h"
#include "platform/registry.h"
#include "report/camera_names.h"
#include "report/vantor.h"
#include "report_site.h"
#include "time_zone.h"

namespace {

using Clock = std::chrono::steady_clock;

// Long enough for any cycle on a loaded machine, far shorter than the waits
// the report thread would otherwise sit out.
constexpr auto kPatience = std::chrono::seconds(30);

// Polls every 20 ms until the condition holds and gives up once kPatience (30 s) has passed. The
// condition is checked before the deadline each time, so one met at the last moment still counts.
template <typename Condition>
bool Eventually(Condition condition) {
  const auto deadline = Clock::now() + kPatience;
  while (!condition()) {
    if (Clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}

// A failed decryption is recorded as a test failure with the path and reason; the result is then
// whatever plain holds.
std::string Decrypted(const std::string& path) {
  std::string plain;
  std::string error;
  EXPECT_TRUE(DecryptReport(ReadFileText(path), &plain, &error)) << path << ": " << error;
  return plain;
}

class VantorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The camera name cache is cleared so names already reported by an earlier test in the process
    // are sent again.
    ClearCameraNameCache();
    ASSERT_TRUE(server_.Start({{kSiteUser, kSitePassword, site_.FtpDir("site"), kFtpReadWrite},
                               {"viewer", "view-only", site_.FtpDir("viewer"), kFtpReadOnly}}));
  }

  std::vector<std::string> Uploaded() const { return FilesIn(site_.FtpDir("site")); }
  std::string UploadedText(const std::string& name) const { return Decrypted(site_.FtpDir("site") + "/" + name); }

  ReportSite site_;
  FtpServer server_;
};

// The plain text a delivered report should decrypt to: fixed header, the version text, then the
// part the test gives.
std::string Envelope(const std::string& inner) {
  return "<File>\r\n<CurrCompTime>0</CurrCompTime><Version>" + TheSettings().GetVersionText() + "</Version>" +
         inner + "</File>";
}

// Writes a camera's name under the current-user hive, one key per camera number; camera 0 gets
// "Camera 0".
void NameCamera(int camera, const std::string& name) {
  platform::RegistryKey key;
  key.Create(platform::Hive::kCurrentUser, "SOFTWARE\\Quintrel\\Nolvar\\Camera " + std::to_string(camera));
  key.SetString("Camera ID", name);
}

TEST_F(VantorTest, CycleDeliversTheEncryptedReportAndDeletesTheLocalOne) {
  // Fixes the local time zone so the report's time field matches the one in Envelope.
  ScopedTimeZone zone("UTC0");
  NameCamera(0, "Front door");
  CVantor vantor;
  // With site id 1234, the cycle writes its report as 1234.xml in the work directory.
  ASSERT_TRUE(vantor.SetAccount(server_.Address(), kSiteUser, kSitePassword, "1234"));

  ASSERT_TRUE(vantor.UploadData());
  // After a successful upload, the cycle deletes the local report.
  EXPECT_FALSE(platform::FileExists(site_.WorkFile("1234.xml")));
  auto names = Uploaded();
  ASSERT_EQ(names.size(), 1u);
  EXPECT_EQ(UploadedText(names[0]), Envelope("<CAMERANAME0>Front door</CAMERANAME0>"));

  // Camera names are read again only after the DVR's settings change.
  ASSERT_TRUE(vantor.UploadData());
  names = Uploaded();
  ASSERT_EQ(names.size(), 2u);
  // The second cycle carries no camera names, since they were delivered and have not changed.
  EXPECT_EQ(UploadedText(names[1]), Envelope(""));
}

TEST_F(VantorTest, RefusedStoreKeepsTheEncryptedReportForTheNextCycle) {
  CVantor vantor;
  vantor.SetAccount(server_.Address(), "viewer", "view-only", "1234");
  // The viewer cannot store, so the cycle fails and its report stays in the work directory.
  EXPECT_FALSE(vantor.UploadData());
  const std::string kept = ReadFileText(site_.WorkFile("1234.xml"));
  // IsPlainReport returning false shows the kept file is the encrypted report, not the plain XML.
  EXPECT_FALSE(IsPlainReport(kept));
  EXPECT_EQ(Decrypted(site_.WorkFile("1234.xml")).rfind("<File>\r\n", 0), 0u);
  EXPECT_EQ(site_.CountInLog("] Error in FTP PutFile statement of SendData.\r\n"), 1);
  EXPECT_TRUE(FilesIn(site_.FtpDir("viewer")).empty());
}

TEST_F(VantorTest, CameraNamesOfAReportThatNeverArrivedComeWithTheNextOne) {
  ScopedTimeZone zone("UTC0");
  NameCamera(2, "Till");
  CVantor vantor;
  vantor.SetAccount(server_.Address(), "viewer", "view-only", "1234");
  EXPECT_FALSE(vantor.UploadData());
  // The camera name went into the report that was never delivered.
  EXPECT_NE(Decrypted(site_.WorkFile("1234.xml")).find("<CAMERANAME2>Till</CAMERANAME2>"), std::string::npos);

  vantor.SetAccount(server_.Address(), kSiteUser, kSitePassword, "1234");
  // The names from the undelivered report arrive with the first report that gets through; the
  // report after it carries none.
  ASSERT_TRUE(vantor.UploadData());
  ASSERT_TRUE(vantor.UploadData());
  auto names = Uploaded();
  ASSERT_EQ(names.size(), 2u);
  EXPECT_EQ(UploadedText(names[0]), Envelope("<CAMERANAME2>Till</CAMERANAME2>"));
  EXPECT_EQ(UploadedText(names[1]), Envelope(""));
}

TEST_F(VantorTest, FailedEncryptionSendsNothingAndDeletesTheReport) {
  CVantor vantor;
  vantor.SetAccount(server_.Address(), kSiteUser, kSitePassword, "1234");
  // The encryption writes beside the report; a directory in its way stops it.
  std::filesystem::create_directory(site_.WorkFile("1234.ecy"));
  // With 1234.ecy taken by a directory, encryption fails: two log lines, the report deleted and
  // nothing uploaded.
  EXPECT_FALSE(vantor.UploadData());
  EXPECT_EQ(site_.CountInLog("] CVantor::UploadData() Error: Could not encrypt XML file. Not sending.\r\n"), 1);
  EXPECT_EQ(site_.CountInLog("] EncryptXML() Error: "), 1);  // with the reason
  EXPECT_FALSE(platform::FileExists(site_.WorkFile("1234.xml")));
  EXPECT_TRUE(Uploaded().empty());
}

TEST_F(VantorTest, SiteIdThatIsNotAPlainFileNameIsRefused) {
  // Each id holds a path separator or is a dot name, either of which would put the report path
  // outside or below the work directory.
  const char* refused[] = {"../1234", "sub/1234", "..\\1234", ".", ".."};
  CVantor vantor;
  for (const char* siteID : refused) {
    vantor.SetAccount(server_.Address(), kSiteUser, kSitePassword, siteID);
    EXPECT_FALSE(vantor.UploadData()) << siteID;
    // Each refusal is logged once and quotes the site id.
    EXPECT_EQ(site_.CountInLog(std::string("] XMLStart() Error: The site ID \"") + siteID + "\""), 1) << siteID;
  }
  EXPECT_TRUE(Uploaded().empty());
  EXPECT_TRUE(FilesIn(site_.workDir()).empty());
  // The report was not written into the work directory's parent either.
  EXPECT_FALSE(platform::FileExists(std::filesystem::path(site_.workDir()).parent_path().string() + "/1234.xml"));
}

TEST_F(VantorTest, FailedCycleIsRetriedAfterOneMinuteAndAStopEndsTheWaitAtOnce) {
  CVantor vantor;
  vantor.SetAccount(server_.Address(), kSiteUser, kSitePassword, "1234");
  // An hour's work cycle, so a successful cycle would then sit out a whole hour.
  ASSERT_TRUE(vantor.SetWorkCycle(3600000));
  server_.Stop();

  vantor.StartReporting();
  // The work cycle switches to kRetryWaitMs once the failed cycle is handled, so polling it shows
  // that the cycle has run.
  ASSERT_TRUE(Eventually([&] { return vantor.GetWorkCycle() == kRetryWaitMs; }));
  EXPECT_EQ(site_.CountInLog("] FTP Error: 12029, "), 1);
  EXPECT_TRUE(platform::FileExists(site_.WorkFile("1234.xml")));  // kept for the next cycle

  const auto stopAsked = Clock::now();
  vantor.StopReporting();
  // Returning well within kPatience, and so far below the minute's wait, shows the stop interrupts
  // the wait.
  EXPECT_LT(Clock::now() - stopAsked, kPatience);  // not the minute's wait
}

TEST_F(VantorTest, ReportingSendsAtOnceThenWaitsTheWorkCycle) {
  CVantor vantor;
  vantor.SetAccount(server_.Address(), kSiteUser, kSitePassword, "1234");
  ASSERT_TRUE(vantor.SetWorkCycle(3600000));
  vantor.StartReporting();
  ASSERT_TRUE(Eventually([&] { return Uploaded().size() == 1; }));
  ASSERT_TRUE(Eventually([&] { return !platform::FileExists(site_.WorkFile("1234.xml")); }));
  // A successful cycle leaves the work cycle at the value that was set.
  EXPECT_EQ(vantor.GetWorkCycle(), 3600000u);
  const auto stopAsked = Clock::now();
  vantor.StopReporting();
  EXPECT_LT(Clock::now() - stopAsked, kPatience);
  // Still one upload after stopping: the hour's wait was cut short, not run through.
  EXPECT_EQ(Uploaded().size(), 1u);
}

TEST_F(VantorTest, WorkCycleOfZeroSendsCycleAfterCycleUnderNewNames) {
  CVantor vantor;
  vantor.SetAccount(server_.Address(), kSiteUser, kSitePassword, "1234");
  // A work cycle of 0 starts each next cycle at once, and every upload still gets a remote name of
  // its own.
  ASSERT_TRUE(vantor.SetWorkCycle(0));
  vantor.StartReporting();
  ASSERT_TRUE(Eventually([&] { return Uploaded().size() >= 3; }));
  vantor.StopReporting();
  // Every uploaded file decrypts to a report starting with the header.
  for (const std::string& name : Uploaded()) EXPECT_EQ(UploadedText(name).rfind("<File>\r\n", 0), 0u) << name;
}

TEST_F(VantorTest, ChangeOfTheDvrSettingsMakesTheNextCycleReportChangedNames) {
  NameCamera(0, "Front door");
  NameCamera(3, "Till");
  CVantor vantor;
  vantor.SetAccount(server_.Address(), kSiteUser, kSitePassword, "1234");
  // 200 ms between cycles, so several cycles run within the test.
  ASSERT_TRUE(vantor.SetWorkCycle(200));
  // A report still arriving does not decrypt yet and counts once it has.
  auto reportsHolding = [&](const std::string& text) {
    int count = 0;
    for (const std::string& name : Uploaded()) {
      std::string plain;
      std::string error;
      if (DecryptReport(ReadFileText(site_.FtpDir("site") + "/" + name), &plain, &error)) {
        // Counts each decrypted report that contains the text; a file that does not decrypt is
        // skipped.
        count += plain.find(text) != std::string::npos;
      }
    }
    return count;
  };
  vantor.StartReporting();
  ASSERT_TRUE(Eventually([&] { return Uploaded().size() >= 3; }));
  // Only one of the reports carries both names, since later cycles resend names only after a
  // change.
  EXPECT_EQ(reportsHolding("<CAMERANAME0>Front door</CAMERANAME0><CAMERANAME3>Till</CAMERANAME3>"), 1);

  // Renaming camera 3 changes the settings, so a later cycle reports names again.
  NameCamera(3, "Till 2");
  // A report the server did not take is sent again with the same names, so
  // on a busy machine the new name may arrive more than once.
  ASSERT_TRUE(Eventually([&] { return reportsHolding("<CAMERANAME3>Till 2</CAMERANAME3>") >= 1; }));
  vantor.StopReporting();
  EXPECT_EQ(reportsHolding("<CAMERANAME0>"), 1);  // camera 0 kept its name: not reported again
}

// Without a settings key, ReadWorkCycle fails and the default stays. SetWorkCycle then changes the
// value in memory but returns false without creating the key.
TEST(VantorWorkCycleTest, IsReadFromTheSettingsKeyAndStoredOnlyInAnExistingOne) {
  ReportSite site;
  {
    CVantor vantor;
    EXPECT_FALSE(vantor.ReadWorkCycle());
    EXPECT_EQ(vantor.GetWorkCycle(), kDefaultWorkCycleMs);
    EXPECT_FALSE(vantor.SetWorkCycle(120000));  // no settings key yet: not created
    EXPECT_EQ(vantor.GetWorkCycle(), 120000u);
  }
  // Storing any setting makes the settings key exist, so the next SetWorkCycle can store its
  // value.
  site.StoreSetting("NetSiteID", "1234");
  {
    CVantor vantor;
    // The earlier 120000 was never stored, so a new object starts from the default.
    EXPECT_EQ(vantor.GetWorkCycle(), kDefaultWorkCycleMs);
    EXPECT_TRUE(vantor.SetWorkCycle(120000));
  }
  CVantor reread;
  // The stored 120000 is read back by a new object without ReadWorkCycle being called.
  EXPECT_EQ(reread.GetWorkCycle(), 120000u);
}

}  // namespace
