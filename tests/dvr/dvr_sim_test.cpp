// dvr-sim drives a DVR site that the monitors then watch, exactly as the
// demo site does.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include "child_process.h"
#include "dvr/kv_status_dir_monitor.h"
#include "dvr/kv_video_dir_monitor.h"
#include "dvr_test_site.h"
#include "platform/registry.h"
#include "shared_registry.h"

namespace {

// What one dvr-sim run left behind: its exit code and all it wrote to its output.
struct ToolRun {
  int exitCode;
  std::string output;
};

// The arguments are split at spaces: the tests' paths and names have none.
ToolRun DvrSim(const std::string& arguments) {
  // The tool path comes first as argv[0]; >> skips runs of spaces, so an empty string gives only
  // argv[0].
  std::vector<std::string> argv = {DVR_SIM_TOOL};
  std::istringstream words(arguments);
  for (std::string word; words >> word;) argv.push_back(word);
  ToolRun run{-1, ""};
  // RunToEnd waits for the child to end; its return value is the exit code the tests compare with
  // 0, 1 and 2.
  run.exitCode = RunToEnd(argv, &run.output);
  return run;
}

// A path as the system spells it, whichever separators it was put together
// with.
std::string Normal(const std::string& path) { return std::filesystem::path(path).lexically_normal().string(); }

// The one line of the output, without its line end ("\r\n" on Windows).
std::string OnlyLine(std::string output) {
  // Output without a line end yields a marker no expected path equals, so the comparison fails.
  if (output.empty() || output.back() != '\n') return "<no line end>";
  output.pop_back();
  if (!output.empty() && output.back() == '\r') output.pop_back();
  return output;
}

std::string ReadText(const platform::RegistryKey& key, const std::string& name) {
  platform::RegValue value;
  // A missing value gives a marker that never equals an expected value; data comes back as raw
  // bytes, which is how the DWORD below is compared.
  return key.QueryValue(name, &value) == 0 ? value.data : std::string("<missing>");
}

TEST(DvrSim, InstallLaysOutWhatTheAgentReads) {
  SHARED_REGISTRY_OR_SKIP(registry);
  TempDir dir;
  // Only camera 1 is named, so the key Camera 2 keeps the default "Camera 3", one above its
  // number.
  ASSERT_EQ(0, DvrSim("install " + dir.File("dvr") + " --cameras 3 --video-dirs 2 --name 1=Lobby").exitCode);
  platform::RegistryKey server, disk, camera1, camera2;
  ASSERT_EQ(0, server.Open(platform::Hive::kLocalMachine, "SOFTWARE\\Kestrivo DVR", platform::RegAccess::kRead));
  // Both sides are normalized because the tool may join paths with other separators.
  EXPECT_EQ(Normal(dir.File("dvr/Server")), Normal(ReadText(server, "Server")));
  ASSERT_EQ(0, disk.Open(platform::Hive::kCurrentUser, "SOFTWARE\\Quintrel\\Nolvar\\DISK_USAGE",
                         platform::RegAccess::kRead));
  // TOTALVIDEOPATH is a DWORD: 2 as four little-endian bytes.
  EXPECT_EQ(std::string("\x02\0\0\0", 4), ReadText(disk, "TOTALVIDEOPATH"));
  EXPECT_EQ(Normal(dir.File("dvr/Video1")), Normal(ReadText(disk, "VIDEOPATH1")));
  ASSERT_EQ(0, camera1.Open(platform::Hive::kCurrentUser, "SOFTWARE\\Quintrel\\Nolvar\\Camera 1",
                            platform::RegAccess::kRead));
  EXPECT_EQ("Lobby", ReadText(camera1, "Camera ID"));
  ASSERT_EQ(0, camera2.Open(platform::Hive::kCurrentUser, "SOFTWARE\\Quintrel\\Nolvar\\Camera 2",
                            platform::RegAccess::kRead));
  EXPECT_EQ("Camera 3", ReadText(camera2, "Camera ID"));
  // Video0 is created on disk, not only named in the registry.
  EXPECT_TRUE(std::filesystem::is_directory(dir.File("dvr/Video0")));
  EXPECT_EQ("[System]\r\nTotalCam=3\r\n"
            "[OnOff]\r\nCam0=1\r\nCam1=1\r\nCam2=1\r\n"
            "[Signal]\r\nCam0=1\r\nCam1=1\r\nCam2=1\r\n",
            ReadFileText(dir.File("dvr/Status/SysStatus.txt")));
}

TEST(DvrSim, StatusAndRecordingsReachTheMonitors) {
  SHARED_REGISTRY_OR_SKIP(registry);
  TempDir dir;
  ASSERT_EQ(0, DvrSim("install " + dir.File("dvr") + " --cameras 4").exitCode);
  CKVStatusDirMonitor status;
  CKVVideoDirMonitor video;
  ASSERT_TRUE(status.Start());
  ASSERT_TRUE(video.Start());
  auto statusReport = [&] { return CaptureReport([&](platform::File& f) { return status.WriteKVSysStatus(f); }); };
  auto videoReport = [&] { return CaptureReport([&](platform::File& f) { return video.WriteKVVideoStatus(f); }); };
  // The values last reported are shared by the process: take the installed
  // status (4 cameras, all on, all with a signal) as the starting point.
  statusReport();
  // Drains recordings earlier tests left in the shared table, so the comparison below sees only
  // this test's two.
  videoReport();

  // --on 0,2 sets bits 0 and 2 (5) and --signal 2 sets bit 2 (4); the count stays 4, so only
  // CAMERAON and SIGNALON differ and are written.
  ASSERT_EQ(0, DvrSim("status --total 4 --on 0,2 --signal 2").exitCode);
  ASSERT_TRUE(WaitUntil([&] { return status.HasChanged(); }));
  EXPECT_EQ("<CAMERAON> 5 </CAMERAON><SIGNALON> 4 </SIGNALON>", statusReport());

  // The tool prints the path of the recording it finished; camera 3 is zero-padded to two digits
  // in the name.
  ToolRun recorded = DvrSim("record --camera 3 --kind MDET --number 1183456789");
  ASSERT_EQ(0, recorded.exitCode);
  EXPECT_EQ(Normal(dir.File("dvr/Video0/1183456789_03_MDET.avi")), Normal(OnlyLine(recorded.output)));
  // Without --kind no KVMDET element follows, and 77 is reported padded to ten digits.
  ASSERT_EQ(0, DvrSim("record --camera 12 --number 77 --subdir 2024-06-01").exitCode);
  std::string written;
  // Reports are joined until camera 12 shows, since the two recordings may land in different
  // reports.
  WaitUntil([&] {
    written += videoReport();
    return written.find("<KVCAMERA12>") != std::string::npos;
  });
  EXPECT_EQ("<KVCAMERA3> 1183456789 </KVCAMERA3><KVMDET3> MDET </KVMDET3><KVCAMERA12> 0000000077 </KVCAMERA12>",
            written);
}

TEST(DvrSim, WrongUsageIsRefusedAndChangesNothing) {
  SHARED_REGISTRY_OR_SKIP(registry);
  TempDir dir;
  // Each is refused usage: a missing or unknown command, a missing or non-numeric value, a bad
  // kind, a camera out of range, a negative count or an unknown option.
  const char* wrong[] = {
      "",
      "bogus",
      "install",
      "install a b",
      "status --total",
      "status --total many",
      "status --total 4 --on 0,x",
      "record --camera 3 --kind A.B",
      "record --camera 100",
      "camera-name 16 Yard",
      "video-dirs --count -1",
      "show --verbose",
  };
  // Exit code 2 marks refused usage, apart from 1 below for valid usage that fails on the site's
  // state.
  for (const char* arguments : wrong) EXPECT_EQ(2, DvrSim(arguments).exitCode) << arguments;
  EXPECT_EQ(1, DvrSim("status --total 4").exitCode) << "no DVR installed";
  EXPECT_EQ(1, DvrSim("record --camera 1").exitCode) << "no video directory";
  // Neither refused nor failed runs may have written to the registry.
  EXPECT_TRUE(registry.Untouched());
  ToolRun help = DvrSim("--help");
  EXPECT_EQ(0, help.exitCode);
  EXPECT_NE(std::string::npos, help.output.find("record --camera C"));
}

}  // namespace
