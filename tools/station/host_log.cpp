#include "host_log.h"

#include <cstdio>

#include "platform/paths.h"

void HostLog(const std::string& text) {
  static const std::string program = platform::FileNameOf(platform::ExecutablePath());
  std::fprintf(stderr, "%s: %s\n", program.c_str(), text.c_str());
  std::fflush(stderr);
}
