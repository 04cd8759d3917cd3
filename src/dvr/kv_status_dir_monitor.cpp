#include "dvr/kv_status_dir_monitor.h"

CKVStatusDirMonitor::CKVStatusDirMonitor() = default;
CKVStatusDirMonitor::~CKVStatusDirMonitor() = default;

bool CKVStatusDirMonitor::Start() { return false; }

bool CKVStatusDirMonitor::WriteKVSysStatus(platform::File&) { return true; }
