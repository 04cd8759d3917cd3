#pragma once
// A real X server for one test (Xvfb on a display number of its own), and
// the environment a station run sees its display through.
#include <optional>
#include <string>

#include "server_process.h"

class VirtualDisplay {
 public:
  bool Start();
  // ":N"
  const std::string& Name() const { return name_; }

 private:
  ServerProcess server_;
  std::string name_;
};

// A display name that no X server answers at: the number of a TCP port that
// was free a moment ago.
std::string UnansweredDisplayName();

// Sets (or, with nullopt, removes) an environment variable for the life of
// the object; the child processes started meanwhile inherit it.
class ScopedEnvironment {
 public:
  ScopedEnvironment(const char* name, std::optional<std::string> value);
  ~ScopedEnvironment();
  ScopedEnvironment(const ScopedEnvironment&) = delete;
  ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

 private:
  std::string name_;
  std::optional<std::string> previous_;
};
