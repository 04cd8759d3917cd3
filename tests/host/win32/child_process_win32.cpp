// The Windows form of the test's child process: CreateProcess with the
// standard error handed to a file, in a process group of its own so that a
// console break reaches the child and not the test program.
#include "child_process.h"

#include "platform/win32/windows_api.h"

namespace {

HANDLE AsHandle(intptr_t process) { return reinterpret_cast<HANDLE>(process); }

}  // namespace

ChildProcess::~ChildProcess() {
  if (process_ <= 0) return;
  TerminateProcess(AsHandle(process_), 1);
  WaitForSingleObject(AsHandle(process_), INFINITE);
  CloseHandle(AsHandle(process_));
}

bool ChildProcess::Start(const std::vector<std::string>& argv, const std::string& workDir,
                         const std::string& stderrPath) {
  std::string commandLine;
  for (const std::string& argument : argv) {
    if (!commandLine.empty()) commandLine += ' ';
    commandLine += platform::win32::QuoteArgument(argument);
  }
  SECURITY_ATTRIBUTES inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  HANDLE errorFile = CreateFileA(stderrPath.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inheritable,
                                 CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (errorFile == INVALID_HANDLE_VALUE) return false;
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  startup.hStdOutput = GetStdHandle(STD_OUTPUT_HANDLE);
  startup.hStdError = errorFile;
  PROCESS_INFORMATION process{};
  BOOL started = CreateProcessA(nullptr, commandLine.data(), nullptr, nullptr, TRUE, CREATE_NEW_PROCESS_GROUP,
                                nullptr, workDir.c_str(), &startup, &process);
  CloseHandle(errorFile);
  if (!started) return false;
  CloseHandle(process.hThread);
  process_ = reinterpret_cast<intptr_t>(process.hProcess);
  processId_ = process.dwProcessId;
  return true;
}

bool ChildProcess::WaitForExit(int timeoutMs, int* exitCode) {
  if (process_ <= 0) return false;
  if (WaitForSingleObject(AsHandle(process_), static_cast<DWORD>(timeoutMs)) != WAIT_OBJECT_0) return false;
  DWORD code = 0;
  GetExitCodeProcess(AsHandle(process_), &code);
  *exitCode = static_cast<int>(code);
  CloseHandle(AsHandle(process_));
  process_ = -1;
  return true;
}

// Any ending signal becomes the console break, which the station takes as
// Ctrl-C.
void ChildProcess::Signal(int) {
  if (process_ > 0) GenerateConsoleCtrlEvent(CTRL_BREAK_EVENT, processId_);
}
