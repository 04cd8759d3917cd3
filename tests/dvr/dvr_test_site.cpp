/*
 * Test helpers that lay out a DVR installation: registry values for the server path, the video
 * directory list and camera names, plus status and recording files written as the header
 * describes. The constructor creates the status directory and points the server value at the
 * site's own directory, so a monitor built afterwards finds it. WaitUntil and CaptureReport let
 * tests poll a monitor's worker and read back what one report step wrote.
 */
#include "dvr_test_site.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>

#include "platform/registry.h"

namespace {

void SetText(platform::Hive hive, const std::string& path, const std::string& name, const std::string& text) {
  platform::RegistryKey key;
  // An ASSERT in a void helper only returns from the helper; the calling test goes on but is
  // marked failed.
  ASSERT_EQ(0, key.Create(hive, path));
  ASSERT_EQ(0, key.SetString(name, text));
}

}  // namespace

DvrTestSite::DvrTestSite() {
  std::filesystem::create_directories(StatusDir());
  SetServerPath(dir_.File("Server"));
}

void DvrTestSite::SetServerPath(const std::string& path) {
  SetText(platform::Hive::kLocalMachine, "SOFTWARE\\Kestrivo DVR", "Server", path);
}

void DvrTestSite::SetVideoDirs(const std::vector<std::string>& dirs) {
  platform::RegistryKey key;
  ASSERT_EQ(0, key.Create(platform::Hive::kCurrentUser, "SOFTWARE\\Quintrel\\Nolvar\\DISK_USAGE"));
  // Paths beyond a shorter new list are not deleted; only the count says how many are in use.
  ASSERT_EQ(0, key.SetDword("TOTALVIDEOPATH", static_cast<uint32_t>(dirs.size())));
  for (size_t i = 0; i < dirs.size(); ++i) {
    ASSERT_EQ(0, key.SetString("VIDEOPATH" + std::to_string(i), dirs[i]));
  }
}

void DvrTestSite::SetVideoDirCount(uint32_t count) {
  platform::RegistryKey key;
  ASSERT_EQ(0, key.Create(platform::Hive::kCurrentUser, "SOFTWARE\\Quintrel\\Nolvar\\DISK_USAGE"));
  ASSERT_EQ(0, key.SetDword("TOTALVIDEOPATH", count));
}

void DvrTestSite::SetCameraName(int camera, const std::string& name) {
  SetText(platform::Hive::kCurrentUser, "SOFTWARE\\Quintrel\\Nolvar\\Camera " + std::to_string(camera), "Camera ID",
          name);
}

void DvrTestSite::WriteStatus(int totalCam, int onMask, int signalMask) {
  auto section = [totalCam](const char* name, int mask) {
    std::string text = std::string("[") + name + "]\r\n";
    // Cameras from 16 up get no line, as the masks hold 16 bits; e.g. totalCam 4 with onMask
    // 0b0101 writes Cam0=1, Cam1=0, Cam2=1, Cam3=0.
    for (int i = 0; i < totalCam && i < 16; ++i) {
      text += "Cam" + std::to_string(i) + "=" + ((mask >> i) & 1 ? "1" : "0") + "\r\n";
    }
    return text;
  };
  std::string text = "[System]\r\nTotalCam=" + std::to_string(totalCam) + "\r\n" + section("OnOff", onMask) +
                     section("Signal", signalMask);
  WriteFileText(StatusDir() + "/SysStatus.txt", text);
}

void DvrTestSite::FinishRecording(const std::string& directory, const std::string& finalName) {
  // The working file sits in the same directory, so the final name appears only through the
  // rename.
  std::string working = directory + "/recording.tmp";
  WriteFileText(working, "RIFF....AVI ");
  ASSERT_TRUE(platform::ReplaceFile(working, directory + "/" + finalName));
}

bool WaitUntil(const std::function<bool()>& condition, int timeoutMs) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  // The condition is checked before any sleep, and false is returned only after a failed check
  // past the deadline; polls are 5 ms apart.
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

std::string CaptureReport(const std::function<bool(platform::File&)>& step) {
  TempDir dir;
  std::string path = dir.File("report.xml");
  {
    platform::File file;
    EXPECT_TRUE(file.Open(path, platform::File::Access::kWrite, platform::File::Disposition::kCreateAlways));
    EXPECT_TRUE(step(file));
  }
  return ReadFileText(path);
}
