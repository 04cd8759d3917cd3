// What the DVR writes and the agent reads: its status file (read the way the
// status monitor reads it) and the names of its recordings, one a line.
#include "fuzz_check.h"
#include "dvr/video_file_name.h"
#include "platform/ini.h"

namespace {

void ReadStatusFile(const std::string& content) {
  platform::IniText status(content);
  int cameras = status.ReadInt("System", "TotalCam", 0);
  for (int i = 0; i < cameras && i < 16; ++i) {
    std::string key = "Cam" + std::to_string(i);
    status.ReadInt("OnOff", key, 0);
    status.ReadInt("Signal", key, 0);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ReadStatusFile(InputText(data, size));
  for (const std::string& line : InputLines(data, size)) {
    VideoFileName parsed;
    if (!ParseVideoFileName(line, &parsed)) continue;
    FUZZ_CHECK(parsed.camera >= 0 && parsed.camera <= 15);
    std::string lower;
    for (char c : line.substr(line.size() - 4)) lower.push_back(static_cast<char>(c | 0x20));
    FUZZ_CHECK(lower == ".avi");
  }
  return 0;
}
