// The station host with stand-in libraries: it installs a downloaded
// station.new, whether it arrives during a run or is waiting at the start,
// only when the new library loads with all three entry points.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/errors.h"
#include "station_sandbox.h"

namespace {

namespace fs = std::filesystem;

const std::string kOldLibrary = std::string(kStationLibraryName) + ".old";
#ifdef _WIN32
// The system's own words for a file that is no program (ERROR_BAD_EXE_FORMAT).
const std::string kNotALibraryReason = platform::ErrorMessage(193);
#else
const std::string kNotALibraryReason = "invalid ELF header";
#endif

TEST(StationInstallTest, NewLibraryIsInstalledAndRunAfterAResultOfOne) {
  StationSandbox station(FAKE_AGENT_V1);
  fs::copy_file(FAKE_AGENT_V2, station.WorkFile("station.arriving"));

  EXPECT_EQ(station.Run(), 0) << station.ErrorOutput();
  EXPECT_EQ(ReadFileText(station.WorkFile("runs.log")), "v1\nv2\n");
  EXPECT_TRUE(SameContent(station.BinFile(kStationLibraryName), FAKE_AGENT_V2));
  EXPECT_FALSE(fs::exists(station.BinFile(kOldLibrary)));
  EXPECT_FALSE(fs::exists(station.WorkFile("station.new")));
  EXPECT_NE(station.ErrorOutput().find("installed the new library"), std::string::npos) << station.ErrorOutput();
}

TEST(StationInstallTest, NewLibraryThatDoesNotLoadIsSetAsideAndTheOldOneRuns) {
  struct Case {
    const char* what;
    std::string file;
    std::string reason;
  };
  TempDir scratch;
  const std::string notALibrary = scratch.File("not-a-library");
  WriteFileText(notALibrary, std::string(4096, '#'));
  const Case cases[] = {
      {"an entry point missing", FAKE_AGENT_WITHOUT_FILTER, "does not export FilterDllMsg"},
      {"not a library at all", notALibrary, kNotALibraryReason},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    StationSandbox station(FAKE_AGENT_V1);
    fs::copy_file(c.file, station.WorkFile("station.arriving"));

    EXPECT_EQ(station.Run(), 0) << station.ErrorOutput();
    EXPECT_EQ(ReadFileText(station.WorkFile("runs.log")), "v1\nv1\n");
    EXPECT_TRUE(SameContent(station.BinFile(kStationLibraryName), FAKE_AGENT_V1));
    EXPECT_FALSE(fs::exists(station.BinFile(kOldLibrary)));
    EXPECT_TRUE(SameContent(station.WorkFile("station.new.rejected"), c.file));
    EXPECT_NE(station.ErrorOutput().find(c.reason), std::string::npos) << station.ErrorOutput();
    EXPECT_NE(station.ErrorOutput().find("the previous library is back in place"), std::string::npos);
  }
}

// A download that no run installed, because the run ended for another reason
// first, is installed when the host starts again.
TEST(StationInstallTest, NewLibraryWaitingAtStartIsInstalledBeforeTheFirstRun) {
  StationSandbox station(FAKE_AGENT_V1);
  fs::copy_file(FAKE_AGENT_V2, station.WorkFile("station.new"));

  EXPECT_EQ(station.Run(), 0) << station.ErrorOutput();
  EXPECT_EQ(ReadFileText(station.WorkFile("runs.log")), "v2\n");
  EXPECT_TRUE(SameContent(station.BinFile(kStationLibraryName), FAKE_AGENT_V2));
  EXPECT_FALSE(fs::exists(station.BinFile(kOldLibrary)));
  EXPECT_FALSE(fs::exists(station.WorkFile("station.new")));
  EXPECT_NE(station.ErrorOutput().find("installed the new library"), std::string::npos) << station.ErrorOutput();
}

// Started from another directory, as the Run key starts it at logon, the host
// works in its own: the download beside it is installed, before and after a
// run, and the restart keeps the switch.
TEST(StationInstallTest, InOwnDirectoryTheDownloadBesideTheHostIsInstalled) {
  StationSandbox station(FAKE_AGENT_V1);
  fs::copy_file(FAKE_AGENT_V2, station.BinFile("station.arriving"));

  EXPECT_EQ(station.Run(60000, {"--in-own-directory"}), 0) << station.ErrorOutput();
  EXPECT_EQ(ReadFileText(station.BinFile("runs.log")), "v1\nv2\n");
  EXPECT_TRUE(SameContent(station.BinFile(kStationLibraryName), FAKE_AGENT_V2));
  EXPECT_FALSE(fs::exists(station.BinFile("station.new")));
  EXPECT_FALSE(fs::exists(station.WorkFile("runs.log")));
}

TEST(StationInstallTest, NewLibraryWaitingAtStartThatDoesNotLoadIsSetAsideAndTheOldOneRuns) {
  StationSandbox station(FAKE_AGENT_V1);
  fs::copy_file(FAKE_AGENT_WITHOUT_FILTER, station.WorkFile("station.new"));

  EXPECT_EQ(station.Run(), 0) << station.ErrorOutput();
  EXPECT_EQ(ReadFileText(station.WorkFile("runs.log")), "v1\n");
  EXPECT_TRUE(SameContent(station.BinFile(kStationLibraryName), FAKE_AGENT_V1));
  EXPECT_FALSE(fs::exists(station.BinFile(kOldLibrary)));
  EXPECT_FALSE(fs::exists(station.WorkFile("station.new")));
  EXPECT_TRUE(SameContent(station.WorkFile("station.new.rejected"), FAKE_AGENT_WITHOUT_FILTER));
  EXPECT_NE(station.ErrorOutput().find("does not export FilterDllMsg"), std::string::npos) << station.ErrorOutput();
}

TEST(StationInstallTest, MissingLibraryEndsTheHostWithAnError) {
  StationSandbox station("");
  EXPECT_EQ(station.Run(), 1);
  EXPECT_NE(station.ErrorOutput().find("cannot load"), std::string::npos) << station.ErrorOutput();
}

}  // namespace
