/*
 * Path helpers over the platform path functions, used to find the status directory beside the
 * DVR's server program.
 */
#include "dvr/dvr_paths.h"

#include "dvr/dvr_keys.h"
#include "platform/paths.h"

std::string RemoveFileSpec(const std::string& path) { return platform::DirectoryOf(path); }

std::string AppendPath(const std::string& directory, const std::string& name) {
  size_t start = 0;
  while (start < name.size() && name[start] == platform::kPathSeparator) ++start;
  if (directory.empty()) return name.substr(start);
  return platform::WithTrailingSeparator(directory) + name.substr(start);
}

std::string FindExtension(const std::string& path) {
  std::string name = platform::FileNameOf(path);
  // The dot is searched for in the file name only, so a dot in a directory name is never taken for
  // an extension.
  size_t dot = name.find_last_of('.');
  return dot == std::string::npos ? std::string() : name.substr(dot);
}

std::string StatusDirectoryOf(const std::string& serverPath) {
  return AppendPath(RemoveFileSpec(serverPath), kStatusDirectoryName);
}
