#pragma once
// Turns changes of the DVR's registry settings into a signal for its owner.
#include <memory>

#include "platform/event.h"
#include "platform/thread.h"

class CDvrSettingsWatcher {
 public:
  CDvrSettingsWatcher();
  virtual ~CDvrSettingsWatcher();
  CDvrSettingsWatcher(const CDvrSettingsWatcher&) = delete;
  CDvrSettingsWatcher& operator=(const CDvrSettingsWatcher&) = delete;

  // Sets changeEvent whenever the DVR's settings change; true when the
  // watcher thread was created.
  bool Start(platform::ManualResetEvent* changeEvent);
  // Ends the watcher thread; the destructor does it too.
  void Stop();

 private:
  void WatcherThread();

  platform::ManualResetEvent* changeEvent_ = nullptr;
  platform::ManualResetEvent stopEvent_;
  platform::ManualResetEvent notificationEvent_;
  // Set by the thread once it listens (or knows it cannot).
  platform::ManualResetEvent readyEvent_;
  std::unique_ptr<platform::Thread> watcher_;
};
