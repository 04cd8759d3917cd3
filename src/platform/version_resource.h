#pragma once
// The version resource a file carries where the platform has one (the
// VERSIONINFO of a Windows executable or DLL).
#include <array>
#include <cstdint>
#include <string>

namespace platform {

// The product version from the file's version resource: major, minor,
// build, revision. False when the file has no version resource, as every
// file has none on platforms without them.
bool ReadVersionResource(const std::string& path, std::array<uint16_t, 4>* version);

}  // namespace platform
