#pragma once
// How a host program makes one call of the agent's ExecThread.
#include <cstdint>

#include "agent_library.h"

// Runs ExecThread and returns its result. The console host calls it on its
// own thread; the Windows desktop host calls it on a thread of its own while
// its message loop hands the host's messages and idle time to the agent.
int32_t CallExecThread(const AgentLibrary& agent);
