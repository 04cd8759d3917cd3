// The status directory monitor on a real status directory: the file read at
// construction, changes seen by the worker, and the report elements.
#include "dvr/kv_status_dir_monitor.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <memory>

#include "dvr_test_site.h"
#include "platform/registry.h"

namespace {

std::string Report(CKVStatusDirMonitor& monitor) {
  return CaptureReport([&](platform::File& file) { return monitor.WriteKVSysStatus(file); });
}

std::string Elements(int count, int on, int signal) {
  return "<CAMERACOUNT> " + std::to_string(count) + " </CAMERACOUNT><CAMERAON> " + std::to_string(on) +
         " </CAMERAON><SIGNALON> " + std::to_string(signal) + " </SIGNALON>";
}

class StatusMonitorTest : public ::testing::Test {
 protected:
  // The values last reported are shared by the process; bring them to a
  // known state (16 cameras, none on, none with a signal) first.
  void SetUp() override {
    site_.WriteStatus(16, 0, 0);
    CKVStatusDirMonitor baseline;
    Report(baseline);
    baseline.ReportDelivered(true);
  }

  // Rewrites the status and waits until the worker has read it.
  void ChangeStatus(CKVStatusDirMonitor& monitor, const std::function<void()>& change) {
    Report(monitor);
    ASSERT_FALSE(monitor.HasChanged());
    change();
    ASSERT_TRUE(WaitUntil([&]() { return monitor.HasChanged(); }));
  }

  DvrTestSite site_;
};

TEST_F(StatusMonitorTest, FirstReportCarriesCountAndMasksThenNothing) {
  site_.WriteStatus(4, 0b0101, 0b0100);
  CKVStatusDirMonitor monitor;
  EXPECT_EQ(site_.StatusDir(), monitor.StatusDirectory());
  EXPECT_EQ(Elements(4, 5, 4), Report(monitor));
  EXPECT_EQ("", Report(monitor));
}

TEST_F(StatusMonitorTest, AReportThatNeverReachedTheServerIsWrittenAgain) {
  site_.WriteStatus(4, 0b0101, 0b0100);
  CKVStatusDirMonitor monitor;
  EXPECT_EQ(Elements(4, 5, 4), Report(monitor));
  monitor.ReportDelivered(false);
  EXPECT_EQ(Elements(4, 5, 4), Report(monitor));
  monitor.ReportDelivered(true);
  EXPECT_EQ("", Report(monitor));
  monitor.ReportDelivered(false);
  EXPECT_EQ("", Report(monitor));
}

TEST_F(StatusMonitorTest, WatchedChangesAreReportedWhenValuesDiffer) {
  site_.WriteStatus(4, 0b0101, 0b0100);
  CKVStatusDirMonitor monitor;
  ASSERT_TRUE(monitor.Start());

  // The same values written again: changed, but nothing new to write.
  ChangeStatus(monitor, [&]() { site_.WriteStatus(4, 0b0101, 0b0100); });
  EXPECT_EQ("", Report(monitor));

  // Another file in the status tree: nothing new either.
  ChangeStatus(monitor, [&]() { WriteFileText(site_.StatusDir() + "/Other.txt", "x"); });
  EXPECT_EQ("", Report(monitor));

  // Camera 15 is the highest bit.
  ChangeStatus(monitor, [&]() { site_.WriteStatus(16, 1 << 15, 0b0100); });
  EXPECT_EQ("<CAMERACOUNT> 16 </CAMERACOUNT><CAMERAON> 32768 </CAMERAON>", Report(monitor));

  // A status file replaced whole by a rename counts as modified as well.
  ChangeStatus(monitor, [&]() {
    // Staged outside the watched tree, so the rename is the only change seen.
    std::string staged = site_.root() + "/SysStatus.new";
    WriteFileText(staged, "[System]\r\nTotalCam=16\r\n[Signal]\r\nCam1=1\r\n");
    ASSERT_TRUE(platform::ReplaceFile(staged, site_.StatusDir() + "/SysStatus.txt"));
  });
  EXPECT_EQ("<CAMERAON> 0 </CAMERAON><SIGNALON> 2 </SIGNALON>", Report(monitor));
}

TEST_F(StatusMonitorTest, ReadsNumbersAndNamesTheProfileWay) {
  WriteFileText(site_.StatusDir() + "/sysstatus.TXT",
                "[SYSTEM]\r\n totalcam =  3\r\n[onOFF]\r\nCAM0=  +2\r\nCam1=abc\r\ncam2=-1\r\n"
                "[Signal]\r\nCam1=7 cameras\r\nCam2=0\r\n");
  // The name on disk has its own letter case; the monitor asks for SysStatus.txt.
  ASSERT_TRUE(platform::ReplaceFile(site_.StatusDir() + "/sysstatus.TXT", site_.StatusDir() + "/SysStatus.txt"));
  CKVStatusDirMonitor monitor;
  EXPECT_EQ(Elements(3, 1, 2), Report(monitor));
}

TEST_F(StatusMonitorTest, CamerasOutsideTheCountOrBeyond15) {
  site_.WriteStatus(4, 0b1111, 0);
  CKVStatusDirMonitor monitor;
  ASSERT_TRUE(monitor.Start());
  EXPECT_EQ("<CAMERACOUNT> 4 </CAMERACOUNT><CAMERAON> 15 </CAMERAON>", Report(monitor));
  // Cameras at or above a lower count keep their earlier values.
  ChangeStatus(monitor, [&]() { site_.WriteStatus(2, 0b01, 0); });
  EXPECT_EQ("<CAMERACOUNT> 2 </CAMERACOUNT><CAMERAON> 13 </CAMERAON>", Report(monitor));
  // Cameras beyond Cam15 have no bit; only the count is reported.
  ChangeStatus(monitor, [&]() {
    WriteFileText(site_.StatusDir() + "/SysStatus.txt",
                  "[System]\r\nTotalCam=20\r\n[OnOff]\r\nCam16=1\r\nCam19=1\r\n[Signal]\r\nCam17=1\r\n");
  });
  EXPECT_EQ("<CAMERACOUNT> 20 </CAMERACOUNT><CAMERAON> 0 </CAMERAON>", Report(monitor));
}

TEST_F(StatusMonitorTest, WithoutTheDvrNothingIsWatched) {
  {
    site_.SetServerPath(site_.root() + "/elsewhere/Server");
    CKVStatusDirMonitor monitor;
    EXPECT_FALSE(monitor.Start()) << "the status directory does not exist";
  }
  platform::RegistryKey key;
  ASSERT_EQ(0, key.Open(platform::Hive::kLocalMachine, "SOFTWARE\\Kestrivo DVR", platform::RegAccess::kAll));
  ASSERT_EQ(0, key.DeleteValue("Server"));
  CKVStatusDirMonitor monitor;
  EXPECT_FALSE(monitor.Start());
  // Nothing was read: the starting values are reported where they differ.
  EXPECT_EQ("<CAMERACOUNT> 0 </CAMERACOUNT>", Report(monitor));
}

TEST_F(StatusMonitorTest, StoppingEndsTheWorkerAtOnce) {
  auto monitor = std::make_unique<CKVStatusDirMonitor>();
  ASSERT_TRUE(monitor->Start());
  auto started = std::chrono::steady_clock::now();
  monitor.reset();
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(1));
}

// Stop while the worker is in the middle of reading changes: the port and the
// watch are closed only after the worker has ended (run under
// ThreadSanitizer, a close under a reading worker is a reported race).
TEST_F(StatusMonitorTest, StoppingWhileTheWorkerReadsChangesClosesAfterIt) {
  for (int round = 0; round < 5; ++round) {
    CKVStatusDirMonitor monitor;
    ASSERT_TRUE(monitor.Start());
    for (int write = 0; write < 20; ++write) site_.WriteStatus(4, write & 0xF, 0);
    monitor.Stop();
    ASSERT_TRUE(monitor.Start()) << "a stopped monitor starts again on fresh handles";
  }
}

}  // namespace
