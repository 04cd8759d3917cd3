#include <pthread.h>
#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>

#include "platform/errors.h"
#include "platform/host_process.h"
#include "platform/paths.h"
#include "platform/posix/errno_code.h"

namespace platform {

namespace {

constexpr long kPollNanoseconds = 100 * 1000 * 1000;

sigset_t TerminationSignals() {
  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGINT);
  sigaddset(&signals, SIGTERM);
  return signals;
}

}  // namespace

TerminationWatch::~TerminationWatch() { Stop(); }

bool TerminationWatch::Start(std::function<void()> onRequest) {
  if (thread_.joinable()) {
    SetLastErrorCode(kErrAlreadyExists);
    return false;
  }
  // Blocked here, the signals stay pending for the watch thread alone: every
  // thread started from now on inherits the mask.
  sigset_t signals = TerminationSignals();
  if (int error = pthread_sigmask(SIG_BLOCK, &signals, nullptr); error != 0) {
    SetLastErrorCode(CodeFromErrno(error));
    return false;
  }
  stopping_ = false;
  try {
    thread_ = std::thread([this, signals, onRequest = std::move(onRequest)] {
      const timespec poll {0, kPollNanoseconds};
      while (!stopping_) {
        if (sigtimedwait(&signals, nullptr, &poll) > 0) onRequest();
      }
    });
  } catch (...) {
    SetLastErrorCode(kErrNotEnoughMemory);
    return false;
  }
  return true;
}

void TerminationWatch::Stop() {
  stopping_ = true;
  if (thread_.joinable()) thread_.join();
}

bool RestartProgram(const std::vector<std::string>& arguments) {
  std::vector<char*> argv;
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  const std::string program = ExecutablePath();
  execv(program.c_str(), argv.data());
  SetLastErrorCode(CodeFromErrno(errno));
  return false;
}

}  // namespace platform
