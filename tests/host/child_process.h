#pragma once
// A program started by a test in a directory of its choice, with its
// standard error kept in a file.
#include <cstdint>
#include <string>
#include <vector>

class ChildProcess {
 public:
  ChildProcess() = default;
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  bool Start(const std::vector<std::string>& argv, const std::string& workDir, const std::string& stderrPath);
  // False when the program is still running after timeoutMs.
  bool WaitForExit(int timeoutMs, int* exitCode);
  void Signal(int signal);

 private:
  // The process id, or the process handle where the system hands out
  // handles; -1 when none runs.
  intptr_t process_ = -1;
  unsigned long processId_ = 0;
};

// Runs a program to its end (killing it after timeoutMs); its standard
// output in *out. The exit code, or -1.
int RunToEnd(const std::vector<std::string>& argv, std::string* out, int timeoutMs = 30000);
