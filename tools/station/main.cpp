// station: the host program of the agent. It loads the library named after
// itself from its own directory (station → station.so), runs ExecThread,
// installs a downloaded new version when a run ends with 1 and runs again
// (a download still waiting when it starts is installed before the first
// run), exits 0 when a run ends with 0 and 1 when the run could not start
// (the diagnostic log says why). Ctrl-C and SIGTERM end the run as "Exit"
// does.
//
// --in-own-directory makes the host's directory the current one first, so a
// new version is downloaded beside the host: a program started at logon by
// the Run key inherits the shell's directory, which is not the installed one.
//
// On Windows the same host is built twice, with the same base name so both
// load station.dll: station.exe for the desktop (Windows subsystem, with the
// host's message loop beside the run) and station.com for a console, a
// service wrapper or a script.
#include <atomic>
#include <mutex>
#include <string>
#include <vector>

#include "agent_library.h"
#include "exec_thread_call.h"
#include "host/host_message.h"
#include "host_log.h"
#include "library_files.h"
#include "library_install.h"
#include "platform/errors.h"
#include "platform/host_process.h"
#include "platform/paths.h"

namespace {

constexpr int kExitFailure = 1;
constexpr char kInOwnDirectorySwitch[] = "--in-own-directory";

bool HasSwitch(const std::vector<std::string>& arguments, const std::string& name) {
  for (size_t i = 1; i < arguments.size(); ++i) {
    if (arguments[i] == name) return true;
  }
  return false;
}

// The library and the requests to end the run, shared by the main thread,
// which runs the agent, and the thread that hears Ctrl-C and SIGTERM.
class Host {
 public:
  Host() : files_(LibraryFilesOfThisHost()) {}

  LoadResult Load() {
    std::lock_guard<std::mutex> guard(lock_);
    return LoadAgentLibrary(files_, &agent_);
  }

  void Unload() {
    std::lock_guard<std::mutex> guard(lock_);
    agent_.Unload();
  }

  void KeepLoaded() {
    std::lock_guard<std::mutex> guard(lock_);
    agent_.KeepLoaded();
  }

  // The run itself takes no lock: the end request reaches it meanwhile.
  int32_t Run() { return CallExecThread(agent_); }

  void RequestEnd() {
    endRequested_ = true;
    std::lock_guard<std::mutex> guard(lock_);
    if (!agent_.IsLoaded()) return;
    HostMessage endRun {nullptr, kHostMessageEndRun, 0, 0};
    agent_.FilterDllMsg(&endRun);
  }

  bool EndRequested() const { return endRequested_; }
  const LibraryFiles& files() const { return files_; }

 private:
  const LibraryFiles files_;
  std::mutex lock_;
  AgentLibrary agent_;
  std::atomic<bool> endRequested_ {false};
};

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> arguments(argv, argv + argc);
  if (HasSwitch(arguments, kInOwnDirectorySwitch) &&
      !platform::SetCurrentDirectory(platform::DirectoryOf(platform::ExecutablePath()))) {
    HostLog("cannot change to the host's own directory: " + platform::ErrorMessage(platform::LastErrorCode()));
    return kExitFailure;
  }
  Host host;
  platform::TerminationWatch termination;
  if (!termination.Start([&host] { host.RequestEnd(); })) {
    HostLog("cannot watch for Ctrl-C and SIGTERM");
    return kExitFailure;
  }
  LoadResult loaded = host.Load();
  int32_t runResult = kExecThreadEnded;
  while (loaded == LoadResult::kLoaded && !host.EndRequested()) {
    runResult = host.Run();
    if (runResult != kExecThreadNewVersion || host.EndRequested()) break;
    // The run ended because a new version is ready.
    std::string error;
    if (!StageInstall(host.files(), &error)) {
      HostLog("a new version was announced but cannot be installed (" + error + "); running the current one again");
      continue;
    }
    HostLog("installing " + host.files().download + " as " + host.files().library);
    loaded = LoadResult::kRestartNeeded;
  }
  termination.Stop();
  if (loaded == LoadResult::kFailed) return kExitFailure;
  // A staged install is checked when the library loads at the next start.
  if (loaded == LoadResult::kRestartNeeded && !host.EndRequested()) {
    // Unloading destroys the old library's objects, which joins its log.
    host.Unload();
    platform::RestartProgram(arguments);
    HostLog("cannot start again: " + platform::ErrorMessage(platform::LastErrorCode()));
    return kExitFailure;
  }
  // The library stays loaded to the end of the process: its objects are
  // destroyed at exit, and the libraries it uses keep their state until then.
  host.KeepLoaded();
  if (runResult == kExecThreadRunFailed) {
    HostLog("the agent could not run; its diagnostic log says why");
    return kExitFailure;
  }
  return 0;
}
