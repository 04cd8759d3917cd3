// Which names count as finished recordings, and what they say.
#include "dvr/video_file_name.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "dvr/dvr_paths.h"
#include "platform/paths.h"

namespace {

struct NameCase {
  const char* name;
  bool qualifies;
  uint32_t number;
  int camera;
  bool motion;
};

TEST(VideoFileName, Table) {
  const NameCase cases[] = {
      {"1183456789_03_MDET.avi", true, 1183456789u, 3, true},
      {"1183457000_03_NORM.avi", true, 1183457000u, 3, false},
      {"1183456789_03_MDET.AVI", true, 1183456789u, 3, true},
      {"12_03_MDET.avi", true, 12u, 3, true},           // the digit fields have a maximum width only
      {"1_5_mdet.avi", true, 1u, 5, true},              // the kind in any letter case
      {"0000000007_15_ALARM.avi", true, 7u, 15, false},
      {"2024-01-02/1183456789_00_NORM.avi", true, 1183456789u, 0, false},
      {"1183456789_03_MDET.part.avi", true, 1183456789u, 3, true},  // the kind ends at the first dot
      {"4294967295_01_NORM.avi", true, 4294967295u, 1, false},
      {"1234567_03_SEVENCH.avi", true, 1234567u, 3, false},        // 7 characters
      {"1183456789_03_MDET.mp4", false, 0, 0, false},
      {"1183456789_03_MDET", false, 0, 0, false},
      {"1183456789_16_MDET.avi", false, 0, 0, false},    // cameras 16 to 99 are refused
      {"1183456789_99_MDET.avi", false, 0, 0, false},
      {"1183456789_123_MDET.avi", false, 0, 0, false},   // camera field of 3 digits
      {"12345678901_03_MDET.avi", false, 0, 0, false},   // number field of 11 digits
      {"4294967296_01_NORM.avi", false, 0, 0, false},    // beyond 32 bits
      {"1183456789_03_EIGHTCHR.avi", false, 0, 0, false},  // kinds longer than 7 are refused
      {"1183456789_03_.avi", false, 0, 0, false},
      {"1183456789-03-MDET.avi", false, 0, 0, false},
      {"x183456789_03_MDET.avi", false, 0, 0, false},
      {" 183456789_03_MDET.avi", false, 0, 0, false},
      {"-18345678_03_MDET.avi", false, 0, 0, false},
      {"1183456789_03_MDET.avi/", false, 0, 0, false},
  };
  for (const NameCase& c : cases) {
    VideoFileName parsed;
    ASSERT_EQ(c.qualifies, ParseVideoFileName(c.name, &parsed)) << c.name;
    if (!c.qualifies) continue;
    EXPECT_EQ(c.number, parsed.number) << c.name;
    EXPECT_EQ(c.camera, parsed.camera) << c.name;
    EXPECT_EQ(c.motion, parsed.motion) << c.name;
  }
}

TEST(DvrPaths, StatusDirectoryBesideTheServerProgram) {
  // Paths written with '/' and compared with the platform's separator.
  auto native = [](std::string path) {
    std::replace(path.begin(), path.end(), '/', platform::kPathSeparator);
    return path;
  };
  EXPECT_EQ(native("/opt/dvr/Status"), StatusDirectoryOf(native("/opt/dvr/Server")));
  EXPECT_EQ(native("/opt/dvr/Status"), StatusDirectoryOf(native("/opt/dvr/")));
  EXPECT_EQ(native("/Status"), StatusDirectoryOf(native("/Server")));
  EXPECT_EQ("Status", StatusDirectoryOf("Server"));
  EXPECT_EQ(".avi", FindExtension(native("dir.x/name.avi")));
  EXPECT_EQ("", FindExtension(native("dir.x/name")));
}

}  // namespace
