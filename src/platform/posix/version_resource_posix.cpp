#include "platform/version_resource.h"

namespace platform {

// ELF files carry no version resource; the build stamps the library instead.
bool ReadVersionResource(const std::string&, std::array<uint16_t, 4>*) { return false; }

}  // namespace platform
