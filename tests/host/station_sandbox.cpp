/*
 * Builds a per-test copy of the station host under a temporary root with bin and work directories,
 * and starts it in work with its standard error written to station.err at the root. Run builds on
 * Start and waits; SameContent compares two files' text.
 */
#include "station_sandbox.h"

#include <filesystem>

namespace fs = std::filesystem;

StationSandbox::StationSandbox(const std::string& library) {
  fs::create_directories(root_.path() + "/bin");
  fs::create_directories(root_.path() + "/work");
  fs::copy_file(STATION_PROGRAM, BinFile(kStationProgramName));
  // With an empty name bin holds no library, which the tests use to make the host fail to load
  // one.
  if (!library.empty()) fs::copy_file(library, BinFile(kStationLibraryName));
}

bool StationSandbox::Start(ChildProcess* station, const std::vector<std::string>& arguments) const {
  std::vector<std::string> argv {BinFile(kStationProgramName)};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  return station->Start(argv, workDir(), root_.path() + "/station.err");
}

int StationSandbox::Run(int timeoutMs, const std::vector<std::string>& arguments) const {
  ChildProcess station;
  int exitCode = -1;
  // -1 covers both a start that failed and a process still running at the deadline.
  if (!Start(&station, arguments) || !station.WaitForExit(timeoutMs, &exitCode)) return -1;
  return exitCode;
}

bool SameContent(const std::string& a, const std::string& b) {
  // A missing file on either side counts as different, so two absent files are never the same.
  return fs::exists(a) && fs::exists(b) && ReadFileText(a) == ReadFileText(b);
}
