#pragma once
// A DVR installation for one test: its registry keys in a sandbox, its
// server, status and video directories in a temporary directory. The key
// and value names are spelled out here, apart from the code under test.
#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "platform/file.h"
#include "platform/paths.h"
#include "registry_sandbox.h"
#include "temp_dir.h"

class DvrTestSite {
 public:
  DvrTestSite();
  const std::string& root() const { return dir_.path(); }
  // Beside the server program, joined as the monitor joins it.
  std::string StatusDir() const { return dir_.path() + platform::kPathSeparator + "Status"; }
  std::string VideoDir(int i) const { return dir_.File("Video" + std::to_string(i)); }

  // "Server" under HKLM\SOFTWARE\Kestrivo DVR.
  void SetServerPath(const std::string& path);
  // TOTALVIDEOPATH and VIDEOPATH0.. under HKCU\SOFTWARE\Quintrel\Nolvar\DISK_USAGE.
  void SetVideoDirs(const std::vector<std::string>& dirs);
  void SetVideoDirCount(uint32_t count);
  void SetCameraName(int camera, const std::string& name);

  // Writes SysStatus.txt in place, as the DVR does: TotalCam and, for each
  // camera below it, its bit of the masks as 1 or 0.
  void WriteStatus(int totalCam, int onMask, int signalMask);
  // Writes a recording under a working name and renames it to its final name.
  void FinishRecording(const std::string& directory, const std::string& finalName);

 private:
  RegistrySandbox registry_;
  TempDir dir_;
};

// Polls the condition until it holds or the time runs out.
bool WaitUntil(const std::function<bool()>& condition, int timeoutMs = 5000);

// Runs one report step into a fresh file and returns what it wrote.
std::string CaptureReport(const std::function<bool(platform::File&)>& step);
