// The video directory monitor on real video directories with real renames.
#include "dvr/kv_video_dir_monitor.h"

#include <gtest/gtest.h>

#include <sched.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>

#include "config/rotating_log.h"
#include "config/settings.h"
#include "dvr_test_site.h"
#include "platform/registry.h"
#include "temp_dir.h"

namespace {

// Writes VIDEOPATH0 with no TOTALVIDEOPATH, for the case where the count is missing.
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
    // Three video directories exist on disk before any test names them in the registry.
    for (int i = 0; i < 3; ++i) std::filesystem::create_directories(site_.VideoDir(i));
  }

  void StartOn(const std::vector<std::string>& dirs) {
    // monitor_ is built with the fixture, before this writes the list, so Start sees the list
    // written here.
    site_.SetVideoDirs(dirs);
    ASSERT_TRUE(monitor_.Start());
    // The recordings table is shared by the process: start from a report
    // that has taken whatever earlier tests left.
    Report(monitor_);
    // Marking the draining report delivered keeps its contents out of the test's first report.
    monitor_.ReportDelivered(true);
  }

  // Reports until the element for the camera shows up; everything written
  // on the way is returned.
  std::string ReportUntil(const std::string& element) {
    std::string written;
    // WaitUntil's result is ignored: on timeout the caller's comparison of the returned text fails
    // instead.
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
  // The name's fields are number, two-digit camera and kind; MDET adds a KVMDET element.
  site_.FinishRecording(site_.VideoDir(0), "1183456789_03_MDET.avi");
  EXPECT_EQ("<KVCAMERA3> 1183456789 </KVCAMERA3><KVMDET3> MDET </KVMDET3>", ReportUntil("<KVCAMERA3>"));
  // Once delivered, a recording is not written again.
  EXPECT_EQ("", Report(monitor_));
  site_.FinishRecording(site_.VideoDir(0), "1183457000_03_NORM.avi");
  // A NORM recording for the same camera replaces the number and writes no KVMDET element.
  EXPECT_EQ("<KVCAMERA3> 1183457000 </KVCAMERA3>", ReportUntil("<KVCAMERA3>"));
  EXPECT_EQ("", Report(monitor_));
}

TEST_F(VideoMonitorTest, RecordingsOfAReportThatNeverReachedTheServerAreWrittenAgain) {
  StartOn({site_.VideoDir(0)});
  site_.FinishRecording(site_.VideoDir(0), "1183460001_07_MDET.avi");
  EXPECT_EQ("<KVCAMERA7> 1183460001 </KVCAMERA7><KVMDET7> MDET </KVMDET7>", ReportUntil("<KVCAMERA7>"));
  // An undelivered report keeps its recordings for the next, which also takes the one finished
  // since.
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
  // Made after Start and two levels deep, this needs a watch of its own for the later rename in it
  // to be seen.
  std::filesystem::create_directories(site_.VideoDir(1) + "/2024-05-01/cam6");
  // Changes come out in order, so once this is seen the two above were handled.
  site_.FinishRecording(site_.VideoDir(1), "1183450001_05_NORM.avi");
  EXPECT_EQ("<KVCAMERA5> 1183450001 </KVCAMERA5>", ReportUntil("<KVCAMERA5>"));
  // 12 is reported padded to ten digits, and the upper-case extension is still accepted.
  site_.FinishRecording(site_.VideoDir(1) + "/2024-05-01/cam6", "12_06_MDET.AVI");
  EXPECT_EQ("<KVCAMERA6> 0000000012 </KVCAMERA6><KVMDET6> MDET </KVMDET6>", ReportUntil("<KVCAMERA6>"));
}

TEST_F(VideoMonitorTest, CamerasAreReportedInOrderWithTheLatestRenameWinning) {
  // ProcessVideoFile is static and fills the shared table directly, with no file on disk and no
  // started worker.
  CKVVideoDirMonitor::ProcessVideoFile("1183460015_15_NORM.avi");
  CKVVideoDirMonitor::ProcessVideoFile("1183460099_00_MDET.avi");
  CKVVideoDirMonitor::ProcessVideoFile("1183460000_00_NORM.avi");  // a lower number, but the latest
  CKVVideoDirMonitor::ProcessVideoFile("1183460001_16_MDET.avi");
  // TOOLONGX is refused as a kind, so camera 7 is not reported at all.
  CKVVideoDirMonitor::ProcessVideoFile("1183460002_07_TOOLONGX.avi");
  std::string report = Report(monitor_);
  // Camera 0 comes first; its NORM entry, the latest, replaced the MDET one, so no KVMDET0
  // follows. 35 is the element's length: 11 + 12 + 12.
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
  // Without TOTALVIDEOPATH the list falls back to one entry, D:\Video, ignoring VIDEOPATH0, and it
  // is not watched.
  const ListCase cases[] = {
      {"no DISK_USAGE key", [] {}, 0, "", false},
      {"TOTALVIDEOPATH 0", [&] { site_.SetVideoDirCount(0); }, 0, "", false},
      {"no TOTALVIDEOPATH", [&] { SetVideoPathWithoutCount(site_.VideoDir(0)); }, 1, "D:\\Video", false},
      {"two directories", [&] { site_.SetVideoDirs({site_.VideoDir(0), site_.VideoDir(1)}); }, 2,
       site_.VideoDir(0), true},
  };
  for (const ListCase& c : cases) {
    // Each case gets its own sandbox, so keys one case writes do not reach the next.
    RegistrySandbox fresh;
    c.configure();
    CKVVideoDirMonitor monitor;
    // Start's result is ignored, since cases without a watchable directory are part of the point.
    monitor.Start();
    EXPECT_EQ(c.count, monitor.GetVideoDirCount()) << c.what;
    // watched starts opposite to the expectation, so the check below proves GetVideoDir set it.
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
  // An index past the bound gives an empty name and clears watched.
  EXPECT_EQ("", monitor_.GetVideoDir(10, &watched));
  EXPECT_FALSE(watched);
  // Drains the shared table before the recording in the tenth directory.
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
  // The new list is taken even when it cannot be watched; count and names follow the registry.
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
  // A count of 0 empties the list on reload.
  monitor_.CheckVideoDirs();
  EXPECT_EQ(0, monitor_.GetVideoDirCount());
}

TEST_F(VideoMonitorTest, ADirectoryNamedInAnotherLetterCaseIsAnotherDirectoryHere) {
  StartOn({site_.VideoDir(0)});
  std::string lower = site_.root() + "/video0";
  std::filesystem::create_directories(lower);
  site_.SetVideoDirs({lower});
  monitor_.SetReload();
  // Paths compare by letter case here, so video0 is a new directory and gets its own watch.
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
  // Destroying a monitor watching three directories must end its worker within a second.
  monitor.reset();
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(1));
}

TEST_F(VideoMonitorTest, RecordingMovedToAnotherDirectoryIsNotFinishedAgain) {
  // sub exists before Start and is watched from the start; archive is made later.
  std::filesystem::create_directories(site_.VideoDir(0) + "/sub");
  StartOn({site_.VideoDir(0)});
  // One report per recording: a report may fall between two quick finishes.
  site_.FinishRecording(site_.VideoDir(0), "1184000100_07_NORM.avi");
  EXPECT_EQ("<KVCAMERA7> 1184000100 </KVCAMERA7>", ReportUntil("<KVCAMERA7> 1184000100"));
  site_.FinishRecording(site_.VideoDir(0), "1184000200_07_NORM.avi");
  EXPECT_EQ("<KVCAMERA7> 1184000200 </KVCAMERA7>", ReportUntil("<KVCAMERA7> 1184000200"));

  // The older recording put away into a subdirectory, and into a new one.
  std::filesystem::rename(site_.VideoDir(0) + "/1184000100_07_NORM.avi",
                          site_.VideoDir(0) + "/sub/1184000100_07_NORM.avi");
  // Moves inside the watched tree must not count as finished recordings: only camera 8's new one
  // is reported, then nothing.
  std::filesystem::create_directories(site_.VideoDir(0) + "/archive");
  std::filesystem::rename(site_.VideoDir(0) + "/sub/1184000100_07_NORM.avi",
                          site_.VideoDir(0) + "/archive/1184000100_07_NORM.avi");
  site_.FinishRecording(site_.VideoDir(0), "1184000300_08_NORM.avi");
  EXPECT_EQ("<KVCAMERA8> 1184000300 </KVCAMERA8>", ReportUntil("<KVCAMERA8>"));
  EXPECT_EQ("", Report(monitor_));
}

// The worker's log entries go to a log of the test's own.
class LoggedVideoMonitorTest : public VideoMonitorTest {
 protected:
  void SetUp() override {
    VideoMonitorTest::SetUp();
    // The diagnostic log goes to this test's own directory, so the counts below see only its
    // entries.
    TheSettings().Log().Init("Diagnostic", 4 * 1024 * 1024, logs_.path());
  }
  int CountInLog(const std::string& text) const {
    std::string path;
    TheSettings().GetDiagnosticLogFile(path);
    const std::string log = ReadFileText(path);
    int count = 0;
    // The search resumes one character after each match, so overlapping matches are counted too.
    for (size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + 1)) ++count;
    return count;
  }
  TempDir logs_;
};

// Runs inside a user namespace whose inotify watch limit is low (see
// WatchLimit below); skipped anywhere else.
using WatchLimitInside = LoggedVideoMonitorTest;

TEST_F(WatchLimitInside, SubdirectoriesThatCannotBeWatchedLoseNoRecording) {
  // Only WatchLimit's child sets this variable, so an ordinary run skips the test.
  if (!std::getenv("TRELLANE_WATCH_LIMIT_INSIDE")) GTEST_SKIP() << "runs only under WatchLimit's low limit";
  StartOn({site_.VideoDir(0)});
  for (int day = 1; day <= 5; ++day) {
    std::string dir = site_.VideoDir(0) + "/day" + std::to_string(day);
    std::filesystem::create_directories(dir);
    // Day d gives number 11850000d0 on camera d+2: day 1 is 1185000010 on camera 03, day 5 is
    // 1185000050 on camera 07.
    site_.FinishRecording(dir, "11850000" + std::to_string(day) + "0_0" + std::to_string(day + 2) + "_NORM.avi");
  }
  std::string written;
  // Each report cycle ends by checking the directory list.
  auto reportedAll = [&](const std::vector<std::string>& elements) {
    // Each poll reports, marks it delivered and checks the directory list, as a cycle does;
    // elements may arrive across several reports.
    return WaitUntil([&]() {
      written += Report(monitor_);
      monitor_.ReportDelivered(true);
      monitor_.CheckVideoDirs();
      for (const std::string& element : elements) {
        if (written.find(element) == std::string::npos) return false;
      }
      return true;
    });
  };
  EXPECT_TRUE(reportedAll({"<KVCAMERA3> 1185000010 ", "<KVCAMERA4> 1185000020 ", "<KVCAMERA5> 1185000030 ",
                           "<KVCAMERA6> 1185000040 ", "<KVCAMERA7> 1185000050 "}))
      << written;
  const int said = CountInLog("] RequestChangeNotifyOnKVVideoDirs() Error:");
  // With three watches, the top directory and two days, at least one day directory cannot be
  // watched; each failure is logged once, with the explanation and its path under day.
  EXPECT_GE(said, 1);
  EXPECT_EQ(said, CountInLog("(fs.inotify.max_user_watches) is reached. Its recordings are looked for at each "
                             "report until it can be watched."));
  EXPECT_EQ(said, CountInLog("] RequestChangeNotifyOnKVVideoDirs() Error:112: Could not watch " + site_.VideoDir(0) +
                             "/day"));

  // Later recordings in a directory still without a watch come too, and
  // nothing is logged again.
  written.clear();
  site_.FinishRecording(site_.VideoDir(0) + "/day5", "1185000060_07_MDET.avi");
  EXPECT_TRUE(reportedAll({"<KVCAMERA7> 1185000060 </KVCAMERA7><KVMDET7> MDET </KVMDET7>"})) << written;
  EXPECT_EQ(said, CountInLog("] RequestChangeNotifyOnKVVideoDirs() Error:"));
  // Camera 3's recording was delivered before and is not found again by the searches of unwatched
  // directories.
  EXPECT_EQ(written.find("<KVCAMERA3>"), std::string::npos) << written;
}

// Exit code for a namespace that could not be set up, apart from the test binary's 0 and 1.
constexpr int kCannotStage = 77;

void WriteProcFile(const std::string& path, const std::string& text) {
  FILE* file = std::fopen(path.c_str(), "w");
  // _exit rather than exit in the forked child, so the parent's stdio buffers and atexit handlers
  // do not run twice.
  if (!file || std::fputs(text.c_str(), file) < 0 || std::fclose(file) != 0) _exit(kCannotStage);
}

// The limit of inotify watches is set low in a user namespace of its own,
// so the rest of the machine keeps its limit; the test above runs there.
TEST(WatchLimit, SubdirectoriesBeyondTheLimitAreLoggedOnceAndStillReported) {
  // Flushes stdio before fork so buffered output is not written by both processes.
  std::fflush(nullptr);
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // uid and gid are read before unshare, since inside the new namespace they show as the
    // overflow ids until the maps are written.
    const std::string uid = std::to_string(getuid());
    const std::string gid = std::to_string(getgid());
    if (unshare(CLONE_NEWUSER) != 0) _exit(kCannotStage);
    // setgroups must be denied before an unprivileged process may write gid_map.
    WriteProcFile("/proc/self/setgroups", "deny");
    // Maps root inside to the caller's own uid, one id wide.
    WriteProcFile("/proc/self/uid_map", "0 " + uid + " 1");
    WriteProcFile("/proc/self/gid_map", "0 " + gid + " 1");
    // The top video directory and two subdirectories.
    WriteProcFile("/proc/sys/user/max_inotify_watches", "3");
    setenv("TRELLANE_WATCH_LIMIT_INSIDE", "1", 1);
    // Re-runs this test binary with only WatchLimitInside, inside the namespace and with the
    // variable just set.
    execl("/proc/self/exe", "/proc/self/exe", "--gtest_filter=WatchLimitInside.*", static_cast<char*>(nullptr));
    _exit(kCannotStage);
  }
  int status = 0;
  ASSERT_EQ(child, waitpid(child, &status, 0));
  // A child ended by a signal fails here rather than being skipped.
  ASSERT_TRUE(WIFEXITED(status));
  if (WEXITSTATUS(status) == kCannotStage) GTEST_SKIP() << "this machine gives no user namespace with its own limit";
  EXPECT_EQ(0, WEXITSTATUS(status));
}

}  // namespace
