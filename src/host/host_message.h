#pragma once
// What the host program and the agent library share: the entry points'
// names and types, and the message record the host hands to FilterDllMsg.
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

constexpr const char kExecThreadName[] = "ExecThread";
constexpr const char kFilterDllMsgName[] = "FilterDllMsg";
constexpr const char kProcessDllIdleName[] = "ProcessDllIdle";

// Ends the run as "Exit" on the tray menu does: "Trellane exited.", every
// thread stopped, ExecThread returns 0. The number is the platform's close
// message. It may be handed over from any thread of the host, for instance
// the one that hears Ctrl-C.
constexpr uint32_t kHostMessageEndRun = 0x0010;
