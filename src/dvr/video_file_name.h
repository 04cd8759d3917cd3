#pragma once
// The names the DVR gives finished recordings: number_camera_kind.avi, for
// example 1183456789_03_MDET.avi.
#include <cstdint>
#include <string>

struct VideoFileName {
  uint32_t number = 0;
  int camera = 0;
  bool motion = false;  // the kind is "MDET": a motion-detection recording
};

// True when the name (which may carry subdirectories) is a recording of one
// of the cameras 0 to 15: the extension .avi in any letter case; up to 10
// digits; "_"; up to 2 digits; "_"; a kind of 1 to 7 characters up to the
// first dot. Numbers beyond 32 bits, cameras 16 to 99 and longer kinds are
// refused rather than cut.
bool ParseVideoFileName(const std::string& name, VideoFileName* parsed);
