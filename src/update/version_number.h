#pragma once
// Version texts as the update server writes them ("1.10.0.0") and how two of
// them are ordered.
#include <array>
#include <string>

// Major, minor, build, revision.
using VersionNumber = std::array<int, 4>;

// Reads "%d.%d.%d.%d" the way scanf does: the scan stops at the first part
// that is not there, and the parts it did not reach count as 0. A text that
// does not scan at all is 0.0.0.0.
VersionNumber ScanVersionText(const std::string& text);

// Compares part by part as numbers, major first: 1.10.0.0 is newer than
// 1.9.9.9, and 1.2 is the same as 1.2.0.0.
bool IsNewerVersion(const VersionNumber& candidate, const VersionNumber& current);
