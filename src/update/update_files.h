#pragma once
// The names a version check uses. They all share the host executable's base
// name, which is also the library's: station loads station.so, asks the
// server for station.ver and station.new, and stores station.new.
#include <string>

// The host executable's file name without directory and extension.
std::string UpdateBaseName();

inline std::string VersionFileName(const std::string& baseName) { return baseName + ".ver"; }
inline std::string NewLibraryFileName(const std::string& baseName) { return baseName + ".new"; }
// Where a download is written until it is complete, beside the ".new" name,
// so an interrupted transfer never leaves a ".new" file behind.
inline std::string PartialDownloadName(const std::string& newFileName) { return newFileName + ".part"; }
