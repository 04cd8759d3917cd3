/*
 * Loads the agent library and resolves its three entry points in a fixed order, keeping them only
 * when all three are found.
 */
#include "agent_library.h"

bool AgentLibrary::Load(const std::string& path) {
  Unload();
  if (!library_.Open(path)) {
    error_ = library_.Error();
    return false;
  }
  void* exec = Resolve(kExecThreadName);
  // Each lookup runs only after the previous one succeeded, so error_ names the first missing
  // export.
  void* filter = exec ? Resolve(kFilterDllMsgName) : nullptr;
  void* idle = filter ? Resolve(kProcessDllIdleName) : nullptr;
  if (!idle) {
    library_.Close();
    return false;
  }
  // Assigned only after all three resolved, so IsLoaded stays false after any failure.
  execThread_ = reinterpret_cast<ExecThreadFunction>(exec);
  filterDllMsg_ = reinterpret_cast<FilterDllMsgFunction>(filter);
  processDllIdle_ = reinterpret_cast<ProcessDllIdleFunction>(idle);
  return true;
}

void* AgentLibrary::Resolve(const char* name) {
  void* address = library_.Symbol(name);
  if (!address) error_ = std::string("it does not export ") + name + " (" + library_.Error() + ")";
  return address;
}

void AgentLibrary::Unload() {
  execThread_ = nullptr;
  filterDllMsg_ = nullptr;
  processDllIdle_ = nullptr;
  library_.Close();
}
