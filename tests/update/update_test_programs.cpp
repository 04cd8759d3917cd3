// Running the probe and the station as child programs, through the test
// fixture's child process, which has a form for each platform.
#include <csignal>

#include "update_test_support.h"

namespace {

// Long enough for a loaded machine; a program that hangs still fails the test.
constexpr int kProgramTimeoutMs = 120000;

}  // namespace

int RunProgramIn(const std::string& directory, const std::string& program, const std::vector<std::string>& arguments) {
  std::vector<std::string> argv = {program};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  TempDir scratch;
  ChildProcess child;
  int exitCode = -1;
  if (!child.Start(argv, directory, scratch.File("stderr"))) return -1;
  if (!child.WaitForExit(kProgramTimeoutMs, &exitCode)) return -1;
  return exitCode;
}

bool BackgroundProgram::Start(const std::string& directory, const std::string& program) {
  return child_.Start({program}, directory, scratch_.File("stderr"));
}

void BackgroundProgram::Terminate() { child_.Signal(SIGTERM); }

int BackgroundProgram::WaitForExit(int timeoutMs) {
  int exitCode = -1;
  return child_.WaitForExit(timeoutMs, &exitCode) ? exitCode : -1;
}
