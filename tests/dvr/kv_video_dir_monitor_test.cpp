// The video directory monitor on real video directories with real renames.
#include "dvr/kv_video_dir_monitor.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>

#include "dvr_test_site.h"
#include "platform/registry.h"

namespace {

void SetVideoPathWithoutCount(const std::string& dir) {
  platform::RegistryKey key;
  ASSERT_EQ(0, key.Create(platform::Hive::kCurrentUser, "SOFTWARE\\Quintrel\\Nolvar\\DISK_USAGE"));
  ASSERT_EQ(0, key.SetString("VIDEOPATH0", dir));
}

std::string Report(CKVVideoDirMonitor& monitor) {
  return CaptureReport([&](platform::File& file) { return monitor.WriteKVVideoStatus(file); });
}

class VideoMonitorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (int i = 0; i < 3; ++i) std::filesystem::create_directories(site_.VideoDir(i));
  }

  void StartOn(const std::vector<std::string>& dirs) {
    site_.SetVideoDirs(dirs);
    ASSERT_TRUE(monitor_.Start());
    // The recordings table is shared by the process: start from a report
    // that has taken whatever earlier tests left.
    Report(monitor_);
    monitor_.ReportDelivered(true);
  }

  // Reports until the element for the camera shows up; everything written
  // on the way is returned.
  std::string ReportUntil(const std::string& element) {
    std::string written;
    WaitUntil([&]() {
      written += Report(monitor_);
      return written.find(element) != std::string::npos;
    });
    return written;
  }

  DvrTestSite site_;
  CKVVideoDirMonitor monitor_;
};

TEST_F(VideoMonitorTest, RenamedRecordingsAreReportedOnceWithTheirMotionMark) {
  StartOn({site_.VideoDir(0)});
  site_.FinishRecording(site_.VideoDir(0), "1183456789_03_MDET.avi");
  EXPECT_EQ("<KVCAMERA3> 1183456789 </KVCAMERA3><KVMDET3> MDET </KVMDET3>", ReportUntil("<KVCAMERA3>"));
  EXPECT_EQ("", Report(monitor_));
  site_.FinishRecording(site_.VideoDir(0), "1183457000_03_NORM.avi");
  EXPECT_EQ("<KVCAMERA3> 1183457000 </KVCAMERA3>", ReportUntil("<KVCAMERA3>"));
  EXPECT_EQ("", Report(monitor_));
}

TEST_F(VideoMonitorTest, RecordingsOfAReportThatNeverReachedTheServerAreWrittenAgain) {
  StartOn({site_.VideoDir(0)});
  site_.FinishRecording(site_.VideoDir(0), "1183460001_07_MDET.avi");
  EXPECT_EQ("<KVCAMERA7> 1183460001 </KVCAMERA7><KVMDET7> MDET </KVMDET7>", ReportUntil("<KVCAMERA7>"));
  monitor_.ReportDelivered(false);
  site_.FinishRecording(site_.VideoDir(0), "1183460002_09_NORM.avi");
  std::string again = ReportUntil("<KVCAMERA9>");
  EXPECT_EQ("<KVCAMERA7> 1183460001 </KVCAMERA7><KVMDET7> MDET </KVMDET7><KVCAMERA9> 1183460002 </KVCAMERA9>", again);
  monitor_.ReportDelivered(true);
  EXPECT_EQ("", Report(monitor_));
}

TEST_F(VideoMonitorTest, OnlyRenamesCountAndSubdirectoriesMadeLaterAreWatched) {
  StartOn({site_.VideoDir(0), site_.VideoDir(1)});
  // Written straight under its final name: no rename, not a finished recording.
  WriteFileText(site_.VideoDir(0) + "/1183450000_04_NORM.avi", "");
  std::filesystem::create_directories(site_.VideoDir(1) + "/2024-05-01/cam6");
  // Changes come out in order, so once this is seen the two above were handled.
  site_.FinishRecording(site_.VideoDir(1), "1183450001_05_NORM.avi");
  EXPECT_EQ("<KVCAMERA5> 1183450001 </KVCAMERA5>", ReportUntil("<KVCAMERA5>"));
  site_.FinishRecording(site_.VideoDir(1) + "/2024-05-01/cam6", "12_06_MDET.AVI");
  EXPECT_EQ("<KVCAMERA6> 0000000012 </KVCAMERA6><KVMDET6> MDET </KVMDET6>", ReportUntil("<KVCAMERA6>"));
}

TEST_F(VideoMonitorTest, CamerasAreReportedInOrderWithTheLatestRenameWinning) {
  CKVVideoDirMonitor::ProcessVideoFile("1183460015_15_NORM.avi");
  CKVVideoDirMonitor::ProcessVideoFile("1183460099_00_MDET.avi");
  CKVVideoDirMonitor::ProcessVideoFile("1183460000_00_NORM.avi");  // a lower number, but the latest
  CKVVideoDirMonitor::ProcessVideoFile("1183460001_16_MDET.avi");
  CKVVideoDirMonitor::ProcessVideoFile("1183460002_07_TOOLONGX.avi");
  std::string report = Report(monitor_);
  EXPECT_EQ("<KVCAMERA0> 1183460000 </KVCAMERA0>", report.substr(0, 35));
  EXPECT_NE(std::string::npos, report.find("<KVCAMERA15> 1183460015 </KVCAMERA15>"));
  EXPECT_EQ(std::string::npos, report.find("KVCAMERA7"));
  EXPECT_EQ(std::string::npos, report.find("KVMDET0"));
}

TEST_F(VideoMonitorTest, DirectoryListFromTheRegistry) {
  struct ListCase {
    const char* what;
    std::function<void()> configure;
    int count;
    std::string first;
    bool firstWatched;
  };
  const ListCase cases[] = {
      {"no DISK_USAGE key", [] {}, 0, "", false},
      {"TOTALVIDEOPATH 0", [&] { site_.SetVideoDirCount(0); }, 0, "", false},
      {"no TOTALVIDEOPATH", [&] { SetVideoPathWithoutCount(site_.VideoDir(0)); }, 1, "D:\\Video", false},
      {"two directories", [&] { site_.SetVideoDirs({site_.VideoDir(0), site_.VideoDir(1)}); }, 2,
       site_.VideoDir(0), true},
  };
  for (const ListCase& c : cases) {
    RegistrySandbox fresh;
    c.configure();
    CKVVideoDirMonitor monitor;
    monitor.Start();
    EXPECT_EQ(c.count, monitor.GetVideoDirCount()) << c.what;
    bool watched = !c.firstWatched;
    EXPECT_EQ(c.first, monitor.GetVideoDir(0, &watched)) << c.what;
    EXPECT_EQ(c.firstWatched, watched) << c.what;
  }
}

TEST_F(VideoMonitorTest, MoreThanTenDirectoriesAreBoundedAtTen) {
  std::vector<std::string> dirs;
  for (int i = 0; i < 12; ++i) {
    dirs.push_back(site_.root() + "/many" + std::to_string(i));
    std::filesystem::create_directories(dirs.back());
  }
  site_.SetVideoDirs(dirs);
  ASSERT_TRUE(monitor_.Start());
  EXPECT_EQ(10, monitor_.GetVideoDirCount());
  bool watched = false;
  EXPECT_EQ(dirs[9], monitor_.GetVideoDir(9, &watched));
  EXPECT_TRUE(watched);
  EXPECT_EQ("", monitor_.GetVideoDir(10, &watched));
  EXPECT_FALSE(watched);
  Report(monitor_);
  site_.FinishRecording(dirs[9], "1183470009_09_NORM.avi");
  EXPECT_EQ("<KVCAMERA9> 1183470009 </KVCAMERA9>", ReportUntil("<KVCAMERA9>"));
}

TEST_F(VideoMonitorTest, ReloadAppliesAChangedListAndRetriesAFailedWatch) {
  StartOn({site_.VideoDir(0)});
  monitor_.CheckVideoDirs();  // the mark raised at construction: same list, same watch
  site_.SetVideoDirs({site_.VideoDir(1), site_.root() + "/not-yet"});
  monitor_.CheckVideoDirs();  // no mark: nothing is read
  bool watched = false;
  EXPECT_EQ(site_.VideoDir(0), monitor_.GetVideoDir(0, &watched));
  EXPECT_TRUE(watched);

  monitor_.SetReload();
  monitor_.CheckVideoDirs();  // one directory is missing: nothing is watched
  EXPECT_EQ(2, monitor_.GetVideoDirCount());
  EXPECT_EQ(site_.VideoDir(1), monitor_.GetVideoDir(0, &watched));
  EXPECT_FALSE(watched);

  std::filesystem::create_directories(site_.root() + "/not-yet");
  monitor_.SetReload();
  monitor_.CheckVideoDirs();  // the same list, now watchable
  EXPECT_EQ(site_.root() + "/not-yet", monitor_.GetVideoDir(1, &watched));
  EXPECT_TRUE(watched);
  site_.FinishRecording(site_.VideoDir(0), "1183480000_08_NORM.avi");  // no longer watched
  site_.FinishRecording(site_.VideoDir(1), "1183480001_09_NORM.avi");
  EXPECT_EQ("<KVCAMERA9> 1183480001 </KVCAMERA9>", ReportUntil("<KVCAMERA9>"));

  site_.SetVideoDirCount(0);
  monitor_.SetReload();
  monitor_.CheckVideoDirs();
  EXPECT_EQ(0, monitor_.GetVideoDirCount());
}

TEST_F(VideoMonitorTest, ADirectoryNamedInAnotherLetterCaseIsAnotherDirectoryHere) {
  StartOn({site_.VideoDir(0)});
  std::string lower = site_.root() + "/video0";
  std::filesystem::create_directories(lower);
  site_.SetVideoDirs({lower});
  monitor_.SetReload();
  monitor_.CheckVideoDirs();
  bool watched = false;
  EXPECT_EQ(lower, monitor_.GetVideoDir(0, &watched));
  site_.FinishRecording(lower, "1183481000_10_NORM.avi");
  EXPECT_EQ("<KVCAMERA10> 1183481000 </KVCAMERA10>", ReportUntil("<KVCAMERA10>"));
}

TEST_F(VideoMonitorTest, StoppingEndsTheWorkerAtOnce) {
  site_.SetVideoDirs({site_.VideoDir(0), site_.VideoDir(1), site_.VideoDir(2)});
  auto monitor = std::make_unique<CKVVideoDirMonitor>();
  ASSERT_TRUE(monitor->Start());
  auto started = std::chrono::steady_clock::now();
  monitor.reset();
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(1));
}

}  // namespace
