#include "config/version_stamp.h"

#include <cstdio>
#include <cstdlib>

#include "platform/file.h"
#include "platform/version_resource.h"

#ifndef TRELLANE_PRODUCT_VERSION
#define TRELLANE_PRODUCT_VERSION "0.0.0.0"
#endif

// The stamp is kept in the library as "<marker><version>\0". The reader
// accepts only a marker followed by four dotted numbers, so the marker text
// that the reader itself carries never counts.
#define TRELLANE_VERSION_MARKER "@(#)TRELLANE-PRODUCT-VERSION:"
extern "C" __attribute__((used, visibility("default"))) const char trellane_version_stamp[] =
    TRELLANE_VERSION_MARKER TRELLANE_PRODUCT_VERSION;

namespace {

bool ParseVersion(const std::string& text, size_t at, ProductVersion* version) {
  for (int part = 0; part < 4; ++part) {
    size_t begin = at;
    unsigned long value = 0;
    while (at < text.size() && text[at] >= '0' && text[at] <= '9' && at - begin < 5) {
      value = value * 10 + static_cast<unsigned long>(text[at++] - '0');
    }
    if (at == begin || value > 0xFFFF) return false;
    (*version)[part] = static_cast<uint16_t>(value);
    char expected = part < 3 ? '.' : '\0';
    if (at >= text.size() || text[at] != expected) return false;
    ++at;
  }
  return true;
}

}  // namespace

bool ReadProductVersion(const std::string& path, ProductVersion* version) {
  // A Windows DLL says its version in its version resource.
  if (platform::ReadVersionResource(path, version)) return true;
  std::string content;
  if (!platform::ReadWholeFile(path, &content)) return false;
  const std::string marker = TRELLANE_VERSION_MARKER;
  for (size_t at = content.find(marker); at != std::string::npos; at = content.find(marker, at + 1)) {
    if (ParseVersion(content, at + marker.size(), version)) return true;
  }
  return false;
}
