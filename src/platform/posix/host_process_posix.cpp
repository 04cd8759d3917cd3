#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <cerrno>
#include <thread>

#include "platform/errors.h"
#include "platform/host_process.h"
#include "platform/paths.h"
#include "platform/posix/errno_code.h"

namespace platform {

namespace {

sigset_t TerminationSignals() {
  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGINT);
  sigaddset(&signals, SIGTERM);
  return signals;
}

void CloseIfOpen(int* fd) {
  if (*fd >= 0) close(*fd);
  *fd = -1;
}

}  // namespace

// The signals arrive on a descriptor, and Stop writes to an event
// descriptor, so the watch thread blocks in one poll on both with no
// time-out.
struct TerminationWatch::State {
  ~State() {
    CloseIfOpen(&signalFd);
    CloseIfOpen(&stopFd);
  }

  // Runs the handler once per request until Stop; a broken descriptor ends
  // the watch rather than spinning on it.
  void Watch(const std::function<void()>& onRequest) const {
    for (;;) {
      pollfd fds[2] = {{stopFd, POLLIN, 0}, {signalFd, POLLIN, 0}};
      if (poll(fds, 2, -1) < 0) {
        if (errno == EINTR) continue;
        return;
      }
      if (fds[0].revents != 0) return;
      if (fds[1].revents & (POLLERR | POLLNVAL)) return;
      signalfd_siginfo received {};
      if (read(signalFd, &received, sizeof received) == static_cast<ssize_t>(sizeof received)) onRequest();
    }
  }

  int signalFd = -1;
  int stopFd = -1;
  std::thread thread;
};

TerminationWatch::TerminationWatch() = default;

TerminationWatch::~TerminationWatch() { Stop(); }

bool TerminationWatch::Start(std::function<void()> onRequest) {
  if (state_) {
    SetLastErrorCode(kErrAlreadyExists);
    return false;
  }
  // Blocked here, the signals stay pending for the descriptor alone: every
  // thread started from now on inherits the mask.
  sigset_t signals = TerminationSignals();
  if (int error = pthread_sigmask(SIG_BLOCK, &signals, nullptr); error != 0) {
    SetLastErrorCode(CodeFromErrno(error));
    return false;
  }
  auto state = std::make_unique<State>();
  state->signalFd = signalfd(-1, &signals, SFD_CLOEXEC);
  state->stopFd = eventfd(0, EFD_CLOEXEC);
  if (state->signalFd < 0 || state->stopFd < 0) {
    SetLastErrorCode(CodeFromErrno(errno));
    return false;
  }
  try {
    State* watched = state.get();
    state->thread = std::thread([watched, onRequest = std::move(onRequest)] { watched->Watch(onRequest); });
  } catch (...) {
    SetLastErrorCode(kErrNotEnoughMemory);
    return false;
  }
  state_ = std::move(state);
  return true;
}

void TerminationWatch::Stop() {
  if (!state_) return;
  uint64_t one = 1;
  ssize_t ignored = write(state_->stopFd, &one, sizeof one);
  (void)ignored;
  if (state_->thread.joinable()) state_->thread.join();
  state_.reset();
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
