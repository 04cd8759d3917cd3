#pragma once
// Turns changes of the DVR's registry settings into a signal for its owner.
#include "platform/event.h"

class CDvrSettingsWatcher {
 public:
  CDvrSettingsWatcher();
  virtual ~CDvrSettingsWatcher();
  CDvrSettingsWatcher(const CDvrSettingsWatcher&) = delete;
  CDvrSettingsWatcher& operator=(const CDvrSettingsWatcher&) = delete;

  // Sets changeEvent whenever the DVR's settings change; true when the
  // watcher thread was created.
  bool Start(platform::ManualResetEvent* changeEvent);
};
