// The Windows desktop host (station.exe, Windows subsystem): ExecThread runs
// on a thread of its own, which has the run's windows and their message
// queue, while this thread runs the host's message loop: every message goes
// to FilterDllMsg before it is dispatched, and ProcessDllIdle gets the time
// when the queue is empty. A quit message to this thread ends the run the
// way "Exit" does.
#include <windows.h>

#include <atomic>
#include <cstddef>
#include <thread>

#include "../exec_thread_call.h"
#include "host/host_message.h"

// The agent reads the host's MSG through its own view of the record.
static_assert(offsetof(MSG, hwnd) == offsetof(HostMessage, window));
static_assert(offsetof(MSG, message) == offsetof(HostMessage, message));
static_assert(offsetof(MSG, wParam) == offsetof(HostMessage, wParam));
static_assert(offsetof(MSG, lParam) == offsetof(HostMessage, lParam));

namespace {

void RequestEndOfRun(const AgentLibrary& agent) {
  HostMessage endRun{nullptr, kHostMessageEndRun, 0, 0};
  agent.FilterDllMsg(&endRun);
}

// Hands every waiting message to the agent or dispatches it.
void PumpWaitingMessages(const AgentLibrary& agent) {
  MSG message;
  while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
    if (message.message == WM_QUIT) {
      RequestEndOfRun(agent);
      continue;
    }
    if (agent.FilterDllMsg(reinterpret_cast<HostMessage*>(&message))) continue;
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
}

}  // namespace

int32_t CallExecThread(const AgentLibrary& agent) {
  HANDLE runEnded = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  if (runEnded == nullptr) return agent.ExecThread();
  // This thread's queue exists from here on, so a message posted to it
  // while the run starts is kept for the loop.
  MSG ignored;
  PeekMessageW(&ignored, nullptr, WM_USER, WM_USER, PM_NOREMOVE);
  std::atomic<int32_t> result{kExecThreadEnded};
  std::thread run([&agent, &result, runEnded] {
    result = agent.ExecThread();
    SetEvent(runEnded);
  });
  // Wakes for a message or the end of the run, whichever comes first.
  for (;;) {
    PumpWaitingMessages(agent);
    if (WaitForSingleObject(runEnded, 0) == WAIT_OBJECT_0) break;
    agent.ProcessDllIdle();
    MsgWaitForMultipleObjectsEx(1, &runEnded, INFINITE, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
  }
  run.join();
  CloseHandle(runEnded);
  return result;
}
