#include "dvr/dvr_settings_watcher.h"

CDvrSettingsWatcher::CDvrSettingsWatcher() = default;
CDvrSettingsWatcher::~CDvrSettingsWatcher() = default;

bool CDvrSettingsWatcher::Start(platform::ManualResetEvent*) { return false; }
