#pragma once
// The agent library as the host uses it: loaded from its file with all three
// entry points, or not at all.
#include <string>

#include "host/host_message.h"
#include "platform/dynamic_library.h"

class AgentLibrary {
 public:
  // False with Error() when the file does not load or lacks an entry point.
  bool Load(const std::string& path);
  void Unload();
  // Keeps the library loaded until the process ends, whatever becomes of this object.
  void KeepLoaded() { library_.Release(); }
  bool IsLoaded() const { return execThread_ != nullptr; }
  const std::string& Error() const { return error_; }

  int32_t ExecThread() const { return execThread_(); }
  int32_t FilterDllMsg(HostMessage* message) const { return filterDllMsg_(message); }
  void ProcessDllIdle() const { processDllIdle_(); }

 private:
  void* Resolve(const char* name);
  platform::DynamicLibrary library_;
  ExecThreadFunction execThread_ = nullptr;
  FilterDllMsgFunction filterDllMsg_ = nullptr;
  ProcessDllIdleFunction processDllIdle_ = nullptr;
  std::string error_;
};
