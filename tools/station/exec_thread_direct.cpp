// The console host: ExecThread runs on the host's own thread, and Ctrl-C
// reaches the run through FilterDllMsg from the watch's thread.
#include "exec_thread_call.h"

int32_t CallExecThread(const AgentLibrary& agent) { return agent.ExecThread(); }
