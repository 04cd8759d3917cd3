/*
 * Parses a recording's file name left to right with one cursor: digits, an underscore, digits, an
 * underscore, then the kind up to the first dot. Anything out of range is refused rather than cut.
 */
#include "dvr/video_file_name.h"

#include "common/strings.h"
#include "dvr/dvr_keys.h"
#include "dvr/dvr_paths.h"
#include "platform/paths.h"

namespace {

constexpr size_t kMaxNumberDigits = 10;
constexpr size_t kMaxCameraDigits = 2;
constexpr size_t kMaxKindLength = 7;

// Reads 1 to maxDigits decimal digits at *at.
bool ReadDigits(const std::string& text, size_t* at, size_t maxDigits, uint64_t* value) {
  size_t start = *at;
  *value = 0;
  // The 10-digit cap keeps the value far below 2^64, so the sum cannot overflow; a number above 32
  // bits is refused later against UINT32_MAX.
  while (*at < text.size() && *at - start < maxDigits && text[*at] >= '0' && text[*at] <= '9') {
    *value = *value * 10 + static_cast<uint64_t>(text[(*at)++] - '0');
  }
  return *at > start;
}

bool ReadSeparator(const std::string& text, size_t* at) {
  if (*at >= text.size() || text[*at] != '_') return false;
  ++*at;
  return true;
}

}  // namespace

bool ParseVideoFileName(const std::string& name, VideoFileName* parsed) {
  if (!EqualsNoCase(FindExtension(name), ".avi")) return false;
  std::string file = platform::FileNameOf(name);
  size_t at = 0;
  uint64_t number = 0;
  uint64_t camera = 0;
  if (!ReadDigits(file, &at, kMaxNumberDigits, &number) || !ReadSeparator(file, &at)) return false;
  if (!ReadDigits(file, &at, kMaxCameraDigits, &camera) || !ReadSeparator(file, &at)) return false;
  size_t dot = file.find('.', at);
  // If no dot follows the cursor, npos minus at makes substr take the rest of the name.
  std::string kind = file.substr(at, dot - at);
  if (kind.empty() || kind.size() > kMaxKindLength) return false;
  // For example, 1183456789_03_MDET.avi gives number 1183456789, camera 3 and motion true.
  if (number > UINT32_MAX || camera >= static_cast<uint64_t>(kCameraCount)) return false;
  parsed->number = static_cast<uint32_t>(number);
  parsed->camera = static_cast<int>(camera);
  parsed->motion = EqualsNoCase(kind, "MDET");
  return true;
}
