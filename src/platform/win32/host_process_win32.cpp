#include <atomic>
#include <mutex>
#include <thread>

#include "platform/errors.h"
#include "platform/host_process.h"
#include "platform/paths.h"
#include "platform/win32/windows_api.h"

namespace platform {

namespace {

constexpr DWORD kPollMs = 100;

// The console's control handler runs on a thread the system makes for it;
// it only signals, and the watch's own thread calls the program's handler.
HANDLE requestEvent = nullptr;

BOOL WINAPI OnConsoleControl(DWORD type) {
  switch (type) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
    case CTRL_CLOSE_EVENT:
    case CTRL_SHUTDOWN_EVENT:
      if (requestEvent) SetEvent(requestEvent);
      return TRUE;
    default: return FALSE;
  }
}

}  // namespace

struct TerminationWatch::State {
  std::thread thread;
  std::atomic<bool> stopping {false};
};

TerminationWatch::TerminationWatch() : state_(std::make_unique<State>()) {}

TerminationWatch::~TerminationWatch() { Stop(); }

bool TerminationWatch::Start(std::function<void()> onRequest) {
  State& state = *state_;
  if (state.thread.joinable()) return false;
  if (!requestEvent) requestEvent = CreateEventA(nullptr, FALSE, FALSE, nullptr);
  if (!requestEvent || !SetConsoleCtrlHandler(OnConsoleControl, TRUE)) return false;
  state.stopping = false;
  try {
    state.thread = std::thread([&state, onRequest = std::move(onRequest)] {
      while (!state.stopping) {
        if (WaitForSingleObject(requestEvent, kPollMs) == WAIT_OBJECT_0) onRequest();
      }
    });
  } catch (...) {
    SetConsoleCtrlHandler(OnConsoleControl, FALSE);
    return false;
  }
  return true;
}

void TerminationWatch::Stop() {
  state_->stopping = true;
  if (state_->thread.joinable()) {
    state_->thread.join();
    SetConsoleCtrlHandler(OnConsoleControl, FALSE);
  }
}

// Windows cannot replace a process's program. The fresh start runs as a
// child on the same console, and this process ends with its exit code once
// it has ended, so whoever waits for the program still waits for the run.
bool RestartProgram(const std::vector<std::string>& arguments) {
  std::string commandLine;
  for (const std::string& argument : arguments) {
    if (!commandLine.empty()) commandLine += ' ';
    commandLine += win32::QuoteArgument(argument);
  }
  const std::string program = ExecutablePath();
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  if (!CreateProcessA(program.c_str(), commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup,
                      &process)) {
    return false;
  }
  CloseHandle(process.hThread);
  // Ctrl-C reaches the child on the shared console; this one only waits.
  SetConsoleCtrlHandler(nullptr, TRUE);
  WaitForSingleObject(process.hProcess, INFINITE);
  DWORD exitCode = 1;
  GetExitCodeProcess(process.hProcess, &exitCode);
  ExitProcess(exitCode);
}

}  // namespace platform
