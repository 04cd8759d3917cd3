#pragma once
// An installation of the station host for one test: a copy of the program
// and a library in a bin directory of their own (the diagnostic log goes
// beside them), and a working directory to run in.
#include <string>
#include <vector>

#include "child_process.h"
#include "temp_dir.h"

// The host program's and its library's file names on this platform.
#ifdef _WIN32
constexpr char kStationProgramName[] = "station.exe";
constexpr char kStationLibraryName[] = "station.dll";
#else
constexpr char kStationProgramName[] = "station";
constexpr char kStationLibraryName[] = "station.so";
#endif

class StationSandbox {
 public:
  // Installs the station program with the library file given under the
  // library's name (none when empty).
  explicit StationSandbox(const std::string& library);

  std::string BinFile(const std::string& name) const { return root_.path() + "/bin/" + name; }
  std::string WorkFile(const std::string& name) const { return root_.path() + "/work/" + name; }
  std::string workDir() const { return root_.path() + "/work"; }

  bool Start(ChildProcess* station, const std::vector<std::string>& arguments = {}) const;
  // Runs station to its end; its exit code, or -1 when it did not end in time.
  int Run(int timeoutMs = 60000, const std::vector<std::string>& arguments = {}) const;
  std::string ErrorOutput() const { return ReadFileText(root_.path() + "/station.err"); }
  // The joined diagnostic log beside the program.
  std::string DiagnosticLog() const { return ReadFileText(BinFile("Logs/Diagnostic.log")); }

 private:
  TempDir root_;
};

bool SameContent(const std::string& a, const std::string& b);
