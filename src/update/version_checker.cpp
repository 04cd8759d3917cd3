#include "update/version_checker.h"

#include <mutex>

#include "common/thread_annotations.h"
#include "config/settings.h"
#include "update/update_files.h"
#include "update/update_ftp_session.h"
#include "update/update_server.h"
#include "update/version_number.h"

struct CVersionChecker::State {
  std::string server;
  std::string userName = "update";
  std::string password = "48tavrino3";
  platform::ManualResetEvent stop;
  Mutex eventLock;
  platform::ManualResetEvent* newVersion GUARDED_BY(eventLock) = nullptr;
};

namespace {

// Our own version as the settings object read it from the library file. An
// unknown version is not taken as 0.0.0.0: every version on the server would
// then look newer, and each run would fetch and install again.
bool LocalVersion(VersionNumber* version) {
  std::string text = TheSettings().GetVersionText();
  if (text.empty()) return false;
  *version = ScanVersionText(text);
  return true;
}

}  // namespace

CVersionChecker::CVersionChecker() : state_(std::make_shared<State>()) {
  state_->server = ReadUpdateServer();
}

CVersionChecker::~CVersionChecker() { Stop(); }

const std::string& CVersionChecker::Server() const { return state_->server; }

bool CVersionChecker::Start(platform::ManualResetEvent& newVersionEvent) {
  if (thread_.IsStarted()) return false;
  {
    MutexLock guard(state_->eventLock);
    state_->newVersion = &newVersionEvent;
  }
  state_->stop.Reset();
  if (!SelfUpdateEnabled()) {
    TheSettings().LogPrintf("CVersionChecker::Start() Diag: %s is 0; no new versions are looked for.", kSelfUpdateValue);
  }
  std::shared_ptr<State> state = state_;
  uint32_t interval = interval_;
  return thread_.Start([state, interval]() {
    do {
      RunCheck(*state);
    } while (!state->stop.Wait(interval));
  });
}

bool CVersionChecker::Stop() {
  state_->stop.Set();
  bool ended = thread_.JoinFor(kStopWaitMs);
  MutexLock guard(state_->eventLock);
  state_->newVersion = nullptr;
  return ended;
}

bool CVersionChecker::CheckForNewVersion() { return RunCheck(*state_); }

bool CVersionChecker::RunCheck(State& state) {
  // Read at every check, so turning it on or off needs no restart.
  if (!SelfUpdateEnabled()) return false;
  std::string baseName = UpdateBaseName();
  CUpdateFtpSession session(baseName, state.server, state.userName, state.password, state.stop);
  std::string serverText;
  if (!session.ReadFirstLine(VersionFileName(baseName), &serverText)) return false;
  VersionNumber local;
  if (!LocalVersion(&local) || !IsNewerVersion(ScanVersionText(serverText), local)) return false;
  std::string newFileName = NewLibraryFileName(baseName);
  if (!session.GetFile(newFileName, newFileName)) return false;
  TheSettings().LogPrintf("%s -- New version downloaded.", serverText.c_str());
  MutexLock guard(state.eventLock);
  if (state.newVersion) state.newVersion->Set();
  return true;
}
