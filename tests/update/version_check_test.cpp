// One version check at a time, run by a probe program that stands in for the
// host "station": its base name, its library file and its current directory
// decide what is asked for and where the download goes.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>

#include "config/settings.h"
#include "platform/file.h"
#include "platform/paths.h"
#include "shared_registry.h"
#include "temp_dir.h"
#include "update/update_server.h"
#include "update_test_support.h"

namespace {

constexpr int kDownloaded = 0;
constexpr int kNotDownloaded = 3;
constexpr char kDownloadedLine[] = " -- New version downloaded.";

const std::string kHostName = std::string("station") + EXECUTABLE_SUFFIX;
const std::string kLibraryName = std::string("station") + platform::kLibraryExtension;

// A host directory with the probe as the "station" host beside its library,
// and the update server's directory with station.ver and station.new.
class StationSite {
 public:
  StationSite() { std::filesystem::copy_file(VERSION_CHECK_PROBE, host_.File(kHostName)); }

  void SetLocalVersion(const std::string& version) { WriteFileText(host_.File(kLibraryName), StampedLibrary(version)); }
  void Serve(const std::optional<std::string>& versionFile, const std::string& newLibrary) {
    if (versionFile) WriteFileText(served_.File("station.ver"), *versionFile);
    WriteFileText(served_.File("station.new"), newLibrary);
  }

  // One check by the probe against the served directory.
  int Check() {
    if (!server_.Start(served_.path())) return -1;
    TheSettings().WriteRegString(kSectionNone, kUpdateServerValue, server_.Address());
    int result = RunProgramIn(host_.path(), host_.File(kHostName), {});
    server_.Stop();
    return result;
  }

  std::string Local(const std::string& name) const { return host_.File(name); }
  bool Has(const std::string& name) const { return platform::FileExists(host_.File(name)); }
  std::string Log() const { return ReadFileText(host_.File("Logs/Diagnostic.log")); }

 private:
  TempDir host_;
  TempDir served_;
  UpdateServer server_;
};

const std::string kNewLibrary = StampedLibrary("9.9.9.9", 300 * 1024);

TEST(VersionCheck, DownloadsOnlyAVersionThatIsNumericallyNewer) {
  SHARED_REGISTRY_OR_SKIP(registry);
  const struct {
    const char* local;
    std::optional<std::string> versionFile;
    const char* loggedVersion;  // nullptr: nothing downloaded
  } cases[] = {
      {"1.9.9.9", "1.10.0.0\r\n", "1.10.0.0"},
      {"1.2.0.9", "1.2.0.10", "1.2.0.10"},
      // The server's text is logged as it stands, "%" included.
      {"1.2.0.0", "2.0.0.0 100% tested %s%n\nsecond line", "2.0.0.0 100% tested %s%n"},
      {"1.2.0.0", "1.2\n", nullptr},
      {"1.2.0.0", "1.1.99.99\n", nullptr},
      {"1.2.0.0", "not a version\n", nullptr},
      {"1.2.0.0", "", nullptr},
      {"1.2.0.0", std::nullopt, nullptr},
      {"1.2.0.0", "\n3.0.0.0\n", nullptr},  // only the first line counts
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.local) + " against " + c.versionFile.value_or("(no version file)"));
    StationSite site;
    site.SetLocalVersion(c.local);
    site.Serve(c.versionFile, kNewLibrary);
    bool newer = c.loggedVersion != nullptr;
    EXPECT_EQ(site.Check(), newer ? kDownloaded : kNotDownloaded);
    EXPECT_EQ(site.Has("station.new"), newer);
    EXPECT_FALSE(site.Has("station.new.part"));
    if (newer) {
      EXPECT_EQ(ReadFileText(site.Local("station.new")), kNewLibrary);
      EXPECT_NE(site.Log().find(std::string(c.loggedVersion) + kDownloadedLine), std::string::npos) << site.Log();
    } else {
      EXPECT_EQ(site.Log().find(kDownloadedLine), std::string::npos) << site.Log();
    }
  }
}

TEST(VersionCheck, ALeftoverNewFileBlocksTheNextDownload) {
  SHARED_REGISTRY_OR_SKIP(registry);
  StationSite site;
  site.SetLocalVersion("1.0.0.0");
  site.Serve("2.0.0.0\n", StampedLibrary("2.0.0.0"));
  ASSERT_EQ(site.Check(), kDownloaded);
  const std::string first = ReadFileText(site.Local("station.new"));

  site.Serve("3.0.0.0\n", StampedLibrary("3.0.0.0"));
  EXPECT_EQ(site.Check(), kNotDownloaded);
  EXPECT_EQ(ReadFileText(site.Local("station.new")), first);
  EXPECT_FALSE(site.Has("station.new.part"));
  EXPECT_EQ(site.Log().find("3.0.0.0"), std::string::npos);

  // Once the host has taken the file away, the next check fetches again.
  platform::DeleteFile(site.Local("station.new"));
  EXPECT_EQ(site.Check(), kDownloaded);
  EXPECT_EQ(ReadFileText(site.Local("station.new")), StampedLibrary("3.0.0.0"));
}

// A packaged install turns the self-update off: a newer version is left on
// the server, and turning it back on fetches it at the next check.
TEST(VersionCheck, SelfUpdateOffLeavesANewerVersionOnTheServer) {
  SHARED_REGISTRY_OR_SKIP(registry);
  StationSite site;
  site.SetLocalVersion("1.0.0.0");
  site.Serve("2.0.0.0\n", StampedLibrary("2.0.0.0"));
  TheSettings().WriteRegDWORD(kSectionNone, kSelfUpdateValue, 0);
  EXPECT_EQ(site.Check(), kNotDownloaded);
  EXPECT_FALSE(site.Has("station.new"));
  EXPECT_EQ(site.Log().find(kDownloadedLine), std::string::npos);

  TheSettings().WriteRegDWORD(kSectionNone, kSelfUpdateValue, 1);
  EXPECT_EQ(site.Check(), kDownloaded);
  EXPECT_TRUE(site.Has("station.new"));
}

TEST(VersionCheck, AnUnreachableServerEndsTheCheckQuietly) {
  SHARED_REGISTRY_OR_SKIP(registry);
  StationSite site;
  site.SetLocalVersion("1.0.0.0");
  TheSettings().WriteRegString(kSectionNone, kUpdateServerValue, "127.0.0.1:" + std::to_string(FreeLoopbackPort()));
  EXPECT_EQ(RunProgramIn(site.Local(""), site.Local(kHostName), {}), kNotDownloaded);
  EXPECT_FALSE(site.Has("station.new"));
}

}  // namespace
