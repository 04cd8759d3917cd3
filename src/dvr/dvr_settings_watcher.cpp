#include "dvr/dvr_settings_watcher.h"

#include "dvr/dvr_keys.h"
#include "platform/errors.h"
#include "platform/registry.h"

namespace {

constexpr uint32_t kWatcherStopWaitMs = 300000;
// How long Start waits for the thread to have its notification in place.
constexpr uint32_t kWatcherReadyWaitMs = 10000;

}  // namespace

CDvrSettingsWatcher::CDvrSettingsWatcher() = default;

CDvrSettingsWatcher::~CDvrSettingsWatcher() { Stop(); }

bool CDvrSettingsWatcher::Start(platform::ManualResetEvent* changeEvent) {
  if (watcher_ || !changeEvent) return false;
  changeEvent_ = changeEvent;
  stopEvent_.Reset();
  readyEvent_.Reset();
  auto watcher = std::make_unique<platform::Thread>();
  if (!watcher->Start([this]() { WatcherThread(); })) return false;
  watcher_ = std::move(watcher);
  // Once Start returns, every later change is signalled.
  readyEvent_.Wait(kWatcherReadyWaitMs);
  return true;
}

void CDvrSettingsWatcher::Stop() {
  if (!watcher_) return;
  stopEvent_.Set();
  watcher_->JoinFor(kWatcherStopWaitMs);
  watcher_.reset();
}

void CDvrSettingsWatcher::WatcherThread() {
  // Without the DVR's key (the DVR never ran for this user) or a
  // notification there is nothing to watch; the readers keep what they read
  // at start.
  platform::RegistryKey key;
  bool listening =
      key.Open(platform::Hive::kCurrentUser, kDvrSettingsKey, platform::RegAccess::kRead) == platform::kErrSuccess &&
      key.NotifyChange(true, &notificationEvent_) == platform::kErrSuccess;
  readyEvent_.Set();
  if (!listening) return;
  while (true) {
    int signalled = platform::WaitForAny({&notificationEvent_, &stopEvent_}, platform::kInfinite);
    if (signalled != 0) return;
    // Listen again before telling the owner: a change made after the owner
    // has read the settings then always gives a new signal.
    notificationEvent_.Reset();
    bool listening = key.NotifyChange(true, &notificationEvent_) == platform::kErrSuccess;
    changeEvent_->Set();
    if (!listening) return;
  }
}
