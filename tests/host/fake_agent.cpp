// A stand-in agent library for the host program's tests: each run notes its
// tag in runs.log in the current directory and returns 1 while a station.new
// is waiting there, as the agent does after its version check downloaded one.
// A station.arriving there becomes station.new during the run, as a download
// does.
#include <cstdint>
#include <filesystem>
#include <fstream>

#include "host/host_message.h"

#ifdef _WIN32
#define FAKE_EXPORT extern "C" __declspec(dllexport)
#else
#define FAKE_EXPORT extern "C" __attribute__((visibility("default")))
#endif

FAKE_EXPORT int32_t ExecThread(void) {
  std::ofstream("runs.log", std::ios::app | std::ios::binary) << FAKE_AGENT_TAG << "\n";
  if (std::filesystem::exists("station.arriving")) std::filesystem::rename("station.arriving", "station.new");
  return std::filesystem::exists("station.new") ? 1 : 0;
}

#ifndef FAKE_AGENT_WITHOUT_FILTER
FAKE_EXPORT int32_t FilterDllMsg(HostMessage*) { return 0; }
#endif

FAKE_EXPORT void ProcessDllIdle(void) {}
