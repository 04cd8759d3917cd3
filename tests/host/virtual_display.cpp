#include "virtual_display.h"

#include <cstdlib>

namespace {
// X servers listen on TCP port 6000 + display number.
constexpr int kXTcpBasePort = 6000;
}  // namespace

bool VirtualDisplay::Start() {
  const int port = FreeLoopbackPort();
  name_ = ":" + std::to_string(port - kXTcpBasePort);
  // -ac: the test's own processes may connect without an authority file.
  return server_.Start({"/usr/bin/Xvfb", name_, "-listen", "tcp", "-ac", "-screen", "0", "800x600x24"}, port);
}

std::string UnansweredDisplayName() { return ":" + std::to_string(FreeLoopbackPort() - kXTcpBasePort); }

ScopedEnvironment::ScopedEnvironment(const char* name, std::optional<std::string> value) : name_(name) {
  if (const char* old = std::getenv(name)) previous_ = old;
  if (value) {
    setenv(name, value->c_str(), 1);
  } else {
    unsetenv(name);
  }
}

ScopedEnvironment::~ScopedEnvironment() {
  if (previous_) {
    setenv(name_.c_str(), previous_->c_str(), 1);
  } else {
    unsetenv(name_.c_str());
  }
}
