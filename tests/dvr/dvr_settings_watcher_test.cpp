// The DVR settings watcher against the registry store, changed the way the
// DVR changes it; and the reload it drives in the video directory monitor.
#include "dvr/dvr_settings_watcher.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>

#include "dvr/kv_video_dir_monitor.h"
#include "dvr_test_site.h"
#include "platform/registry.h"

namespace {

constexpr uint32_t kPatienceMs = 5000;

class SettingsWatcherTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::create_directories(site_.VideoDir(0));
    std::filesystem::create_directories(site_.VideoDir(1));
    site_.SetVideoDirs({site_.VideoDir(0)});
    site_.SetCameraName(2, "Lobby");
  }

  DvrTestSite site_;
  platform::ManualResetEvent changed_;
};

TEST_F(SettingsWatcherTest, EveryKindOfChangeUnderTheKeySignals) {
  CDvrSettingsWatcher watcher;
  ASSERT_TRUE(watcher.Start(&changed_));
  EXPECT_FALSE(changed_.Wait(100)) << "nothing changed yet";
  const std::function<void()> changes[] = {
      [&] { site_.SetCameraName(2, "Front door"); },                        // a camera's name
      [&] { site_.SetVideoDirCount(2); },                                   // the directory count
      [&] { site_.SetCameraName(7, "Yard"); },                              // a new camera key
      [&] { platform::RegDeleteTree(platform::Hive::kCurrentUser, "SOFTWARE\\Quintrel\\Nolvar\\Camera 7"); },
  };
  for (size_t i = 0; i < std::size(changes); ++i) {
    changes[i]();
    EXPECT_TRUE(changed_.Wait(kPatienceMs)) << "change " << i;
    changed_.Reset();  // the consumer's part; the watcher has registered again
  }
}

TEST_F(SettingsWatcherTest, ChangesElsewhereDoNotSignal) {
  CDvrSettingsWatcher watcher;
  ASSERT_TRUE(watcher.Start(&changed_));
  platform::RegistryKey other;
  ASSERT_EQ(0, other.Create(platform::Hive::kCurrentUser, "SOFTWARE\\Quintrel\\Other"));
  ASSERT_EQ(0, other.SetDword("x", 1));
  // A change under the key afterwards proves the watcher was listening. It
  // renames a camera that exists, so it is one write and one signal: a new
  // camera is two (its key, then its name).
  site_.SetCameraName(2, "Dock");
  ASSERT_TRUE(changed_.Wait(kPatienceMs));
  changed_.Reset();
  ASSERT_EQ(0, other.SetDword("x", 2));
  EXPECT_FALSE(changed_.Wait(200));
}

TEST_F(SettingsWatcherTest, WithoutTheDvrKeyTheThreadEndsQuietly) {
  ASSERT_EQ(0, platform::RegDeleteTree(platform::Hive::kCurrentUser, "SOFTWARE\\Quintrel\\Nolvar"));
  CDvrSettingsWatcher watcher;
  EXPECT_TRUE(watcher.Start(&changed_));
  site_.SetCameraName(2, "Later");
  EXPECT_FALSE(changed_.Wait(200));
}

// What the report cycle's registry change thread does with the signal: the
// video directory list is read again when the cycle ends.
TEST_F(SettingsWatcherTest, ADirectoryListChangeMovesTheVideoWatch) {
  CKVVideoDirMonitor monitor;
  ASSERT_TRUE(monitor.Start());
  monitor.CheckVideoDirs();
  CDvrSettingsWatcher watcher;
  ASSERT_TRUE(watcher.Start(&changed_));

  site_.SetVideoDirs({site_.VideoDir(1)});
  ASSERT_TRUE(changed_.Wait(kPatienceMs));
  monitor.SetReload();
  changed_.Reset();
  bool watched = false;
  EXPECT_EQ(site_.VideoDir(0), monitor.GetVideoDir(0, &watched)) << "applied only at the end of a cycle";
  monitor.CheckVideoDirs();
  EXPECT_EQ(site_.VideoDir(1), monitor.GetVideoDir(0, &watched));
  EXPECT_TRUE(watched);

  site_.FinishRecording(site_.VideoDir(1), "1183490000_11_MDET.avi");
  std::string written;
  WaitUntil([&] {
    written += CaptureReport([&](platform::File& file) { return monitor.WriteKVVideoStatus(file); });
    return written.find("<KVCAMERA11>") != std::string::npos;
  });
  EXPECT_NE(std::string::npos, written.find("<KVCAMERA11> 1183490000 </KVCAMERA11><KVMDET11> MDET </KVMDET11>"));
}

TEST_F(SettingsWatcherTest, StoppingEndsTheThreadAtOnce) {
  auto watcher = std::make_unique<CDvrSettingsWatcher>();
  ASSERT_TRUE(watcher->Start(&changed_));
  auto started = std::chrono::steady_clock::now();
  watcher.reset();
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(1));
}

}  // namespace
