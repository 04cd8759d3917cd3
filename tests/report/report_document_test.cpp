// The report file's envelope, its time-zone element and the camera names.
#include <gtest/gtest.h>

#include <string>

#include "config/settings.h"
#include "platform/file.h"
#include "platform/registry.h"
#include "file_size_limit.h"
#include "registry_sandbox.h"
#include "report/camera_names.h"
#include "report/curr_comp_time.h"
#include "report/report_document.h"
#include "report_site.h"
#include "time_zone.h"

namespace {

constexpr std::time_t k20070716Midnight = 1184544000;  // 2007-07-16 00:00:00 UTC

// The whole report when nothing else is written: "<File>", CRLF, the time element and the version,
// with no line break before "</File>".
std::string Envelope(int currCompTime) {
  return "<File>\r\n<CurrCompTime>" + std::to_string(currCompTime) + "</CurrCompTime><Version>" +
         TheSettings().GetVersionText() + "</Version></File>";
}

// Camera N's name is the "Camera ID" value under its own "Camera N" key in the current-user hive.
// Return codes are not checked.
void NameCamera(int camera, const std::string& name) {
  platform::RegistryKey key;
  key.Create(platform::Hive::kCurrentUser, "SOFTWARE\\Quintrel\\Nolvar\\Camera " + std::to_string(camera));
  key.SetString("Camera ID", name);
}

// The camera names section of one report written now.
std::string CameraNamesSection(const ReportSite& site) {
  // Each call creates names.xml anew, so the returned text is only what this one
  // WriteChangedCameraNames call wrote.
  platform::File file;
  const std::string path = site.WorkFile("names.xml");
  EXPECT_TRUE(file.Open(path, platform::File::Access::kWrite, platform::File::Disposition::kCreateAlways));
  WriteChangedCameraNames(file);
  file.Close();
  return ReadFileText(path);
}

struct ZoneCase {
  const char* zone;
  std::time_t utc;
  int expected;
};

TEST(CurrCompTimeTest, IsUtcHourMinusLocalHourWithoutMidnightCorrection) {
  // The value is the UTC hour minus the local hour, with no wrap at midnight. EST5 at 00:00 UTC is
  // 19:00 local, giving 0 − 19 = −19. CET-1 at 23:30 UTC is 00:30 local, giving 23 − 0 = 23.
  const ZoneCase cases[] = {
      {"UTC0", k20070716Midnight, 0},
      {"UTC0", k20070716Midnight + 13 * 3600, 0},
      {"EST5", k20070716Midnight + 12 * 3600, 5},        // 07:00 local
      {"EST5", k20070716Midnight + 23 * 3600 + 59 * 60, 5},  // 18:59 local
      {"EST5", k20070716Midnight, -19},                  // 19:00 local, the day before
      {"CET-1", k20070716Midnight + 30 * 60, -1},        // 01:30 local
      {"CET-1", k20070716Midnight + 23 * 3600 + 30 * 60, 23},  // 00:30 local, the day after
  };
  for (const ZoneCase& c : cases) {
    ScopedTimeZone zone(c.zone);
    EXPECT_EQ(CurrCompTime(c.utc), c.expected) << c.zone << " at " << c.utc;
  }
}

TEST(ReportDocumentTest, CycleWithNothingNewIsExactlyTheEnvelope) {
  ReportSite site;
  // The cache is cleared, and the file must equal the bare envelope, so no camera name element is
  // added.
  ClearCameraNameCache();
  ScopedTimeZone zone("UTC0");
  ASSERT_FALSE(TheSettings().GetVersionText().empty());
  CReportDocument report;
  ASSERT_TRUE(report.Start("1234.xml", TheSettings().GetVersionText()));
  WriteChangedCameraNames(report.file());
  report.End();
  EXPECT_EQ(ReadFileText(site.WorkFile("1234.xml")), Envelope(0));
}

TEST(ReportDocumentTest, ZoneFiveHoursWestGivesFiveOrMinusNineteen) {
  ReportSite site;
  ScopedTimeZone zone("EST5");
  CReportDocument report;
  const std::time_t before = std::time(nullptr);
  ASSERT_TRUE(report.Start("1234.xml", "3.4.707.16"));
  report.End();
  const std::time_t after = std::time(nullptr);
  const std::string text = ReadFileText(site.WorkFile("1234.xml"));
  // The hour may turn while the file is written; either side is right.
  EXPECT_TRUE(text == "<File>\r\n<CurrCompTime>" + std::to_string(CurrCompTime(before)) +
                          "</CurrCompTime><Version>3.4.707.16</Version></File>" ||
              text == "<File>\r\n<CurrCompTime>" + std::to_string(CurrCompTime(after)) +
                          "</CurrCompTime><Version>3.4.707.16</Version></File>")
      << text;
  // In EST5 local time is always UTC minus five hours. UTC hours 5 to 23 give 5, and hours 0 to 4
  // give −19.
  EXPECT_TRUE(CurrCompTime(before) == 5 || CurrCompTime(before) == -19);
}

TEST(ReportDocumentTest, AnEndThatCannotBeWrittenIsLoggedAndReported) {
#ifdef _WIN32
  GTEST_SKIP() << "the write fault is made by a POSIX file size limit";
#endif
  ReportSite site;
  CReportDocument report;
  ASSERT_TRUE(report.Start("1234.xml", "3.4.707.16"));
  {
    // The size limit equals the file's current size, so the closing text End writes cannot fit.
    FileSizeLimit full(static_cast<uint64_t>(report.file().Size()));
    EXPECT_FALSE(report.End());
  }
  EXPECT_EQ(site.CountInLog("XMLEnd() Error: "), 1) << site.LogText();
  // The closing tag never reached the file.
  EXPECT_EQ(ReadFileText(site.WorkFile("1234.xml")).find("</File>"), std::string::npos);
}

TEST(ReportDocumentTest, StartTruncatesAnOldReport) {
  ReportSite site;
  // 5000 bytes is longer than the new report, so any leftover 'x' would show that Start did not
  // truncate.
  WriteFileText(site.WorkFile("1234.xml"), std::string(5000, 'x'));
  CReportDocument report;
  ASSERT_TRUE(report.Start("1234.xml", ""));
  report.End();
  const std::string text = ReadFileText(site.WorkFile("1234.xml"));
  EXPECT_EQ(text.find('x'), std::string::npos);
  EXPECT_NE(text.find("<Version></Version></File>"), std::string::npos);
}

TEST(ReportDocumentTest, FileThatCannotBeCreatedIsLoggedAndFails) {
  ReportSite site;
  // The holder keeps the file open for writing, so Start's create fails and the system's
  // sharing-violation text is logged.
  platform::File holder;
  ASSERT_TRUE(holder.Open(site.WorkFile("1234.xml"), platform::File::Access::kWrite,
                          platform::File::Disposition::kCreateAlways));
  CReportDocument report;
  EXPECT_FALSE(report.Start("1234.xml", "1.0.0.1"));
  EXPECT_FALSE(report.file().IsOpen());
  // The system's own text, which Wine's message table words differently.
  const std::string sharingViolation = RunningUnderWine()
                                           ? "Sharing violation."
                                           : "The process cannot access the file because it is being used by "
                                             "another process.";
  EXPECT_EQ(site.CountInLog("XMLStart() Error: " + sharingViolation), 1) << site.LogText();

  EXPECT_FALSE(report.Start("", "1.0.0.1"));  // no site id: no file name
  // The empty site id adds a second "XMLStart() Error: " entry to the one above.
  EXPECT_EQ(site.CountInLog("XMLStart() Error: "), 2);
}

TEST(CameraNamesTest, FirstCycleReportsEveryNamedCameraInOrderUnescaped) {
  ReportSite site;
  ClearCameraNameCache();
  NameCamera(3, "Till & <Back>");
  NameCamera(0, "Front door");
  // Names are written in camera order, 0 before 3, with '&' and '<' copied as they are.
  EXPECT_EQ(CameraNamesSection(site),
            "<CAMERANAME0>Front door</CAMERANAME0><CAMERANAME3>Till & <Back></CAMERANAME3>");
  // A second cycle with no name changed writes nothing.
  EXPECT_EQ(CameraNamesSection(site), "");  // nothing changed
}

TEST(CameraNamesTest, OnlyRealChangesAreReported) {
  ReportSite site;
  ClearCameraNameCache();
  NameCamera(3, "Till");
  ASSERT_EQ(CameraNamesSection(site), "<CAMERANAME3>Till</CAMERANAME3>");
  // Changes in letter case only and emptied names do not count as changes, so only "Till 2" is
  // reported.
  NameCamera(3, "TILL");  // letter case only
  EXPECT_EQ(CameraNamesSection(site), "");
  NameCamera(3, "");  // emptied: skipped, the cached name stays
  EXPECT_EQ(CameraNamesSection(site), "");
  NameCamera(3, "till");
  EXPECT_EQ(CameraNamesSection(site), "");
  NameCamera(3, "Till 2");
  EXPECT_EQ(CameraNamesSection(site), "<CAMERANAME3>Till 2</CAMERANAME3>");
}

TEST(CameraNamesTest, NameOf259BytesIsReportedWholeAndOf260Skipped) {
  ReportSite site;
  ClearCameraNameCache();
  const std::string longest(259, 'n');
  NameCamera(1, longest);
  // The 260-byte name is skipped entirely, matching the 260-byte string limit tested in the
  // registry tests.
  NameCamera(2, std::string(260, 'm'));
  EXPECT_EQ(CameraNamesSection(site), "<CAMERANAME1>" + longest + "</CAMERANAME1>");
}

TEST(CameraNamesTest, NameWhoseElementFailedComesWithTheNextReportThoughThatOneArrived) {
#ifdef _WIN32
  GTEST_SKIP() << "the write fault is made by a POSIX file size limit";
#endif
  ReportSite site;
  ClearCameraNameCache();
  NameCamera(0, std::string(200, 'a'));
  NameCamera(1, std::string(259, 'b'));
  const std::string path = site.WorkFile("names.xml");
  {
    // Room for camera 0's element, not for camera 1's after it.
    FileSizeLimit full(400);
    platform::File file;
    ASSERT_TRUE(file.Open(path, platform::File::Access::kWrite, platform::File::Disposition::kCreateAlways));
    WriteChangedCameraNames(file);
  }
  // Camera 0's element is 13 + 200 + 14 = 227 bytes and camera 1's is 13 + 259 + 14 = 286.
  // Together that is 513, over the 400-byte limit, so only camera 0's element is written.
  EXPECT_EQ(ReadFileText(path), "<CAMERANAME0>" + std::string(200, 'a') + "</CAMERANAME0>");
  EXPECT_EQ(site.CountInLog("] CVantor::WriteCameraNames() Error: Camera 1: "), 1);
  // The report was delivered all the same: the caller must read the names again.
  EXPECT_TRUE(SettleCameraNames(true));
  // The next section brings camera 1's name again, without repeating camera 0.
  EXPECT_EQ(CameraNamesSection(site), "<CAMERANAME1>" + std::string(259, 'b') + "</CAMERANAME1>");
  // Once the retried name is written, SettleCameraNames returns false and the next section is
  // empty.
  EXPECT_FALSE(SettleCameraNames(true));
  EXPECT_EQ(CameraNamesSection(site), "");
}

}  // namespace
