#pragma once
// Report texts of an exact length, shaped as the agent writes them.
#include <cstddef>
#include <string>

// At least 50 bytes.
std::string SampleReport(size_t length);
// Bytes that are not a report, for lengths below a report's minimum.
std::string SampleBytes(size_t length);
