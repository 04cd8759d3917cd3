/*
 * Path helpers for the running program. The executable's path is read from the /proc/self/exe
 * link, dladdr finds the file that holds this code, and plain string work splits paths at the last
 * '/'.
 */
#include <limits.h>
#include <unistd.h>

#include "platform/paths.h"

namespace platform {

const char kPathSeparator = '/';
const char kLibraryExtension[] = ".so";

std::string ExecutablePath() {
  char buffer[PATH_MAX];
  // readlink writes no terminating NUL, so the string is built from the returned length; -1 on
  // error and 0 both give an empty result.
  ssize_t length = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
  if (length <= 0) return std::string();
  return std::string(buffer, static_cast<size_t>(length));
}

std::string DirectoryOf(const std::string& path) {
  size_t slash = path.find_last_of(kPathSeparator);
  if (slash == std::string::npos) return std::string();
  // A file in the root directory keeps "/" as its directory: "/a" gives "/", "/a/b" gives "/a",
  // and "a" gives "".
  if (slash == 0) return std::string(1, kPathSeparator);
  return path.substr(0, slash);
}

std::string FileNameOf(const std::string& path) {
  size_t slash = path.find_last_of(kPathSeparator);
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string RemoveExtension(const std::string& path) {
  size_t slash = path.find_last_of(kPathSeparator);
  size_t dot = path.find_last_of('.');
  // A dot before the last slash belongs to a directory: "dir.d/file" is returned unchanged, while
  // "a/b.txt" gives "a/b".
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return path;
  return path.substr(0, dot);
}

std::string WithTrailingSeparator(const std::string& directory) {
  if (!directory.empty() && directory.back() == kPathSeparator) return directory;
  return directory + kPathSeparator;
}

std::string CurrentDirectory() {
  char buffer[PATH_MAX];
  return getcwd(buffer, sizeof buffer) ? std::string(buffer) : std::string();
}

bool SetCurrentDirectory(const std::string& directory) { return chdir(directory.c_str()) == 0; }

}  // namespace platform

#include <dlfcn.h>

namespace platform {

std::string ModulePath() {
  Dl_info info {};
  // dladdr on this function's own address names the shared object or the program that contains it.
  if (dladdr(reinterpret_cast<void*>(&ModulePath), &info) == 0 || !info.dli_fname) return ExecutablePath();
  // The main program is named as it was started, often relative to a
  // directory the process has since left; the kernel knows its real path.
  std::string name = info.dli_fname;
  // A relative name whose file name matches the executable's is taken to be the main program.
  if (name.empty() || (name[0] != kPathSeparator && FileNameOf(name) == FileNameOf(ExecutablePath()))) {
    return ExecutablePath();
  }
  char resolved[PATH_MAX];
  return realpath(info.dli_fname, resolved) ? std::string(resolved) : std::string(info.dli_fname);
}

}  // namespace platform
