#include "dvr/kv_video_dir_monitor.h"

CKVVideoDirMonitor::CKVVideoDirMonitor() = default;
CKVVideoDirMonitor::~CKVVideoDirMonitor() = default;

bool CKVVideoDirMonitor::Start() { return false; }
bool CKVVideoDirMonitor::WriteKVVideoStatus(platform::File&) { return true; }
void CKVVideoDirMonitor::SetReload() {}
void CKVVideoDirMonitor::CheckVideoDirs() {}
int CKVVideoDirMonitor::GetVideoDirCount() { return 0; }

std::string CKVVideoDirMonitor::GetVideoDir(int, bool* watched) {
  if (watched) *watched = false;
  return std::string();
}
