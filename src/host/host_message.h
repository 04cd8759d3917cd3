#pragma once
// What the host program and the agent library share: the entry points'
// names and types, the results of ExecThread, and the message record the
// host hands to FilterDllMsg.
#include <cstdint>

extern "C" {

// The platform's window message record. A host without a window system
// sends only the messages below; a desktop host hands over its own.
struct HostMessage {
  void* window;
  uint32_t message;
  uintptr_t wParam;
  intptr_t lParam;
};

typedef int32_t (*ExecThreadFunction)(void);
typedef int32_t (*FilterDllMsgFunction)(HostMessage* message);
typedef void (*ProcessDllIdleFunction)(void);

}  // extern "C"

// ExecThread's results. Beside the two of a run that went its way, a run
// that could not start (the stored account cannot be read, a damaged
// registry) ends with kExecThreadRunFailed, so the host can end with a
// failure a service manager sees. A host that takes only 1 for "a new
// version is ready" reads it as an ordinary end.
constexpr int32_t kExecThreadEnded = 0;
constexpr int32_t kExecThreadNewVersion = 1;
constexpr int32_t kExecThreadRunFailed = -1;

constexpr const char kExecThreadName[] = "ExecThread";
constexpr const char kFilterDllMsgName[] = "FilterDllMsg";
constexpr const char kProcessDllIdleName[] = "ProcessDllIdle";

// The platform's close message. Handed over with the run's own main window
// it ends the run; a host's close of a window of its own is not the agent's
// business.
constexpr uint32_t kHostMessageClose = 0x0010;

// The agent's own end request, sent with no window. It ends the run as
// "Exit" on the tray menu does: "Trellane exited.", every thread stopped,
// ExecThread returns 0. The number lies in the range the platform leaves to
// applications, apart from every message a window system sends. It may be
// handed over from any thread of the host, for instance the one that hears
// Ctrl-C.
constexpr uint32_t kHostMessageEndRun = 0x8000 + 0x2A71;
