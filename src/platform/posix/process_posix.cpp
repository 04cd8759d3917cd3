#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "platform/errors.h"
#include "platform/posix/errno_code.h"
#include "platform/process.h"

namespace platform {

namespace {

// The program is started as a grandchild, so it belongs to nobody here and
// leaves no zombie however long it runs. A close-on-exec pipe carries the
// error of a failed fork or exec back, so "started" means the program is
// running.
[[noreturn]] void ReportErrorAndExit(int reportFd) {
  int error = errno;
  ssize_t ignored = write(reportFd, &error, sizeof error);
  (void)ignored;
  _exit(127);
}

[[noreturn]] void RunGrandchild(const std::vector<char*>& argv, int reportFd) {
  pid_t grandchild = fork();
  if (grandchild < 0) ReportErrorAndExit(reportFd);
  if (grandchild > 0) _exit(0);
  execvp(argv[0], argv.data());
  ReportErrorAndExit(reportFd);
}

}  // namespace

bool StartProgram(const std::string& program, const std::vector<std::string>& arguments) {
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  int report[2];
  if (pipe2(report, O_CLOEXEC) != 0) {
    SetLastErrorCode(CodeFromErrno(errno));
    return false;
  }
  pid_t child = fork();
  if (child == 0) {
    close(report[0]);
    RunGrandchild(argv, report[1]);
  }
  close(report[1]);
  if (child < 0) {
    long error = CodeFromErrno(errno);
    close(report[0]);
    SetLastErrorCode(error);
    return false;
  }
  waitpid(child, nullptr, 0);
  int error = 0;
  ssize_t got = read(report[0], &error, sizeof error);
  close(report[0]);
  if (got == sizeof error) {
    SetLastErrorCode(CodeFromErrno(error));
    return false;
  }
  return true;
}

bool StartTextViewer(const std::string& path) {
  if (const char* viewer = std::getenv("TRELLANE_TEXT_VIEWER"); viewer && *viewer) {
    return StartProgram(viewer, {path});
  }
  return StartProgram("xdg-open", {path});
}

void DebugOutput(const std::string& text) {
  if (std::getenv("TRELLANE_DEBUG_OUTPUT")) std::fprintf(stderr, "%s\n", text.c_str());
}

}  // namespace platform
