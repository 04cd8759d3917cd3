#pragma once
// The product version as the build stamps it into the library file, and how
// it is read back from a file.
#include <array>
#include <cstdint>
#include <string>

// Four 16-bit parts: major, minor, build, revision.
using ProductVersion = std::array<uint16_t, 4>;

// Finds the stamp in a library file; false when the file has none.
bool ReadProductVersion(const std::string& path, ProductVersion* version);
