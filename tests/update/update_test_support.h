#pragma once
// What the version checker's tests share: an update server with the update
// account, library files stamped with a version, and a way to run a probe
// program as a host of another base name.
#include <string>
#include <vector>

#include "child_process.h"
#include "server_process.h"
#include "temp_dir.h"

constexpr const char kUpdateUser[] = "update";
constexpr const char kUpdatePassword[] = "48tavrino3";

struct UpdateServerOptions {
  long bytesPerSecond = 0;  // 0: full speed
  long vanishAfter = -1;    // bytes of a download after which the server disappears; -1: never
  std::string eventsFile;   // where the server notes finished downloads and closed sessions
};

class UpdateServer {
 public:
  // Serves directory to the update account on a free loopback port.
  bool Start(const std::string& directory, const UpdateServerOptions& options = {});
  void Stop() { process_.Stop(); }
  std::string Address() const { return "127.0.0.1:" + std::to_string(port_); }

 private:
  ServerProcess process_;
  int port_ = 0;
};

// Library-like bytes of the given size that carry the product version stamp
// of version ("1.10.0.0"), the way the build stamps the library.
std::string StampedLibrary(const std::string& version, size_t size = 64 * 1024);

// Runs program with the arguments in directory and returns its exit code,
// or -1 when it could not be started or did not end in time.
int RunProgramIn(const std::string& directory, const std::string& program, const std::vector<std::string>& arguments);

// A program running in the background in a directory of its own.
class BackgroundProgram {
 public:
  bool Start(const std::string& directory, const std::string& program);
  // Asks the program to end: SIGTERM, or the console break on Windows.
  void Terminate();
  // The exit code once the program ended within the time, else -1 (the
  // program is killed when the object goes).
  int WaitForExit(int timeoutMs);

 private:
  TempDir scratch_;
  ChildProcess child_;
};

// Makes directory the current one and puts the previous one back.
class CurrentDirectoryScope {
 public:
  explicit CurrentDirectoryScope(const std::string& directory);
  ~CurrentDirectoryScope();

 private:
  std::string previous_;
};
