// A host without a standard error (the desktop host as the logon Run key
// starts it) still leaves its lines where a technician looks.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>

#include "station_sandbox.h"

namespace {

// Runs the program with no standard error at all.
void RunWithoutStandardError(std::string program) {
#ifdef _WIN32
  // A Windows program started by `start` gets no standard handles.
  std::replace(program.begin(), program.end(), '/', '\\');
  std::string command = "cmd /c start \"\" /wait \"" + program + "\"";
#else
  std::string command = "'" + program + "' 2>&-";
#endif
  ASSERT_NE(std::system(command.c_str()), -1);
}

}  // namespace

TEST(StationHostLog, WithoutAStandardErrorTheHostWritesBesideItself) {
  StationSandbox station("");  // no library: the host says it cannot load one
  RunWithoutStandardError(station.BinFile(kStationProgramName));
  std::string written = ReadFileText(station.BinFile("station-host.log"));
  EXPECT_NE(written.find(std::string(kStationProgramName) + ": cannot load "), std::string::npos) << written;
}
