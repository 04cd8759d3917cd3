// The library's three exported entry points, under their plain C names.
#include <cstdint>

#include "host/agent_app.h"
#include "host/agent_run.h"
#include "host/host_message.h"

#ifdef _WIN32
// station.def names the DLL's exports.
#define AGENT_EXPORT extern "C"
#else
#define AGENT_EXPORT extern "C" __attribute__((visibility("default")))
#endif

namespace {
// The application object exists from the moment the library is loaded.
CAgentApp& loadedApp = TheAgentApp();
}  // namespace

AGENT_EXPORT int32_t ExecThread(void) {
  try {
    if (!loadedApp.IsInitialized()) return 0;
    return ExecuteRun(loadedApp);
  } catch (...) {
    return 0;
  }
}

AGENT_EXPORT int32_t FilterDllMsg(HostMessage* message) {
  try {
    return message && loadedApp.PreTranslateMessage(*message) ? 1 : 0;
  } catch (...) {
    return 0;
  }
}

AGENT_EXPORT void ProcessDllIdle(void) {
  try {
    for (long count = 0; loadedApp.OnIdle(count); ++count) {
    }
  } catch (...) {
  }
}
