// The whole self-update with the real host: a running station finds a newer
// library on the update server, downloads it, ends its run with 1, and the
// host installs it and runs the new version.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "config/settings.h"
#include "config/version_stamp.h"
#include "config/version_text.h"
#include "platform/file.h"
#include "platform/paths.h"
#include "shared_registry.h"
#include "temp_dir.h"
#include "update/update_server.h"
#include "update/version_number.h"
#include "update_test_support.h"

namespace {

constexpr char kVersionMarker[] = "@(#)TRELLANE-PRODUCT-VERSION:";

size_t CountOf(const std::string& text, const std::string& part) {
  size_t count = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

// A version of the same length that is newer: every digit becomes 9.
std::string NewerVersionOfSameLength(std::string version) {
  for (char& c : version) {
    if (c >= '0' && c <= '9') c = '9';
  }
  return version;
}

// The library with its stamped version replaced, the way a newer build of
// the same sources would carry it.
std::string WithVersion(std::string library, const std::string& from, const std::string& to) {
  const std::string stamp = std::string(kVersionMarker) + from + '\0';
  size_t at = library.find(stamp);
  if (at == std::string::npos) return std::string();
  library.replace(at + stamp.size() - 1 - from.size(), from.size(), to);
  return library;
}

bool WaitFor(const std::function<bool()>& condition, int timeoutMs) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (!condition()) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return true;
}

// Disabled while the host's run has no version checker: it needs the run to
// own the main dialog, whose watch thread ends the run with 1 when the
// checker sets its new-version event.
TEST(SelfUpdate, ARunningStationInstallsTheNewerLibraryAndRunsIt) {
  SHARED_REGISTRY_OR_SKIP(registry);
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  TempDir site;
  TempDir served;
  TempDir notes;
  const std::string host = site.File(platform::FileNameOf(STATION_PROGRAM));
  const std::string libraryName = std::string("station") + platform::kLibraryExtension;
  const std::string library = site.File(libraryName);
  std::filesystem::copy_file(STATION_PROGRAM, host);
  std::filesystem::copy_file(STATION_LIBRARY, library);

  ProductVersion stamped;
  ASSERT_TRUE(ReadProductVersion(library, &stamped));
  const std::string current = FormatVersionText(stamped);
  const std::string newer = NewerVersionOfSameLength(current);
  ASSERT_TRUE(IsNewerVersion(ScanVersionText(newer), ScanVersionText(current))) << current;
  const std::string newLibrary = WithVersion(ReadFileText(library), current, newer);
  ASSERT_FALSE(newLibrary.empty());
  WriteFileText(served.File("station.ver"), newer + "\r\n");
  WriteFileText(served.File("station.new"), newLibrary);

  UpdateServer server;
  UpdateServerOptions noting;
  noting.eventsFile = notes.File("events");
  const std::string& events = noting.eventsFile;
  ASSERT_TRUE(server.Start(served.path(), noting));
  // A site with an account, whose report server does not answer: reporting
  // fails and retries, which does not concern the update.
  TheSettings().WriteRegString(kSectionNone, "NetSiteID", "e2e1");
  TheSettings().WriteRegString(kSectionNone, "NetSiteIP", "127.0.0.1:" + std::to_string(FreeLoopbackPort()));
  TheSettings().WriteRegString(kSectionNone, kUpdateServerValue, server.Address());

  BackgroundProgram station;
  ASSERT_TRUE(station.Start(site.path(), host));
  // Two update sessions: the old run's, which downloads, and the new run's
  // first check, which finds nothing newer.
  bool bothChecked = WaitFor([&] { return CountOf(ReadFileText(events), "closed") >= 2; }, 60000);
  station.Terminate();
  EXPECT_EQ(station.WaitForExit(60000), 0);
  ASSERT_TRUE(bothChecked) << ReadFileText(events);

  EXPECT_EQ(CountOf(ReadFileText(events), "sent station.new"), 1u) << ReadFileText(events);
  EXPECT_EQ(ReadFileText(library), newLibrary);
  for (const std::string& leftover :
       {std::string("station.new"), std::string("station.new.part"), libraryName + ".old", std::string("station.new.rejected")}) {
    EXPECT_FALSE(platform::FileExists(site.File(leftover))) << leftover;
  }
  const std::string log = ReadFileText(site.File("Logs/Diagnostic.log"));
  EXPECT_EQ(CountOf(log, newer + " -- New version downloaded."), 1u) << log;
  EXPECT_EQ(CountOf(log, "Trellane started."), 2u) << log;
  EXPECT_EQ(CountOf(log, "Trellane exited."), 2u) << log;
  // The log's head is written by the run that ended last: the new version's.
  ProductVersion newerParts;
  ASSERT_TRUE(ReadProductVersion(library, &newerParts));
  EXPECT_NE(log.find(FormatDisplayVersion(&newerParts)), std::string::npos) << log;
}

}  // namespace
