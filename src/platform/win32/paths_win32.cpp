/*
 * Finds the program's own files and takes Windows paths apart. ExecutablePath and ModulePath both
 * read a module's file name through one growing buffer. The string helpers accept either slash.
 */
#include "platform/paths.h"

#include "platform/win32/windows_api.h"

namespace platform {

const char kPathSeparator = '\\';
const char kLibraryExtension[] = ".dll";

namespace {

// Windows takes either slash between path components.
constexpr char kSeparators[] = "\\/";

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

// A cut name fills the whole buffer, so a length equal to the size doubles it (260, 520, ...) and
// retries; zero is a failure and gives an empty string.
std::string ModuleFileName(HMODULE module) {
  std::string buffer(MAX_PATH, '\0');
  while (true) {
    DWORD length = GetModuleFileNameA(module, buffer.data(), static_cast<DWORD>(buffer.size()));
    if (length == 0) return std::string();
    if (length < buffer.size()) return buffer.substr(0, length);
    buffer.resize(buffer.size() * 2);
  }
}

}  // namespace

std::string ExecutablePath() { return ModuleFileName(nullptr); }

std::string ModulePath() {
  HMODULE module = nullptr;
  DWORD flags = GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT;
  // This function's own address finds the module holding this code, which may be a library; if
  // that lookup fails, the executable's path is returned.
  if (!GetModuleHandleExA(flags, reinterpret_cast<LPCSTR>(&ModulePath), &module)) return ExecutablePath();
  return ModuleFileName(module);
}

std::string DirectoryOf(const std::string& path) {
  size_t slash = path.find_last_of(kSeparators);
  if (slash == std::string::npos) return std::string();
  // A drive's root keeps its separator: "C:\".
  if (slash == 0 || (slash == 2 && path[1] == ':')) return path.substr(0, slash + 1);
  return path.substr(0, slash);
}

std::string FileNameOf(const std::string& path) {
  size_t slash = path.find_last_of(kSeparators);
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string RemoveExtension(const std::string& path) {
  size_t slash = path.find_last_of(kSeparators);
  size_t dot = path.find_last_of('.');
  // A dot before the last separator is in a directory name, so "a.d\file" comes back unchanged.
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return path;
  return path.substr(0, dot);
}

std::string WithTrailingSeparator(const std::string& directory) {
  if (!directory.empty() && IsSeparator(directory.back())) return directory;
  return directory + kPathSeparator;
}

std::string CurrentDirectory() {
  DWORD size = GetCurrentDirectoryA(0, nullptr);
  if (size == 0) return std::string();
  std::string buffer(size, '\0');
  DWORD length = GetCurrentDirectoryA(size, buffer.data());
  // The first call counts the terminating zero and the second does not; if the directory changed
  // between them and no longer fits, the result is empty.
  return length > 0 && length < size ? buffer.substr(0, length) : std::string();
}

bool SetCurrentDirectory(const std::string& directory) { return SetCurrentDirectoryA(directory.c_str()) != 0; }

}  // namespace platform
