#pragma once
// Where the running program lives, and how file-system paths are put together.
#include <string>

namespace platform {

extern const char kPathSeparator;

// Full path of the running executable (the host program, not the library).
std::string ExecutablePath();
// The path without its last component; empty when there is none.
std::string DirectoryOf(const std::string& path);
// The last component of a path.
std::string FileNameOf(const std::string& path);
// The path with the extension of its last component removed.
std::string RemoveExtension(const std::string& path);
// Appends a separator unless the text already ends with one.
std::string WithTrailingSeparator(const std::string& directory);
// Extension of loadable libraries: ".so" here, ".dll" on Windows.
extern const char kLibraryExtension[];
std::string CurrentDirectory();
bool SetCurrentDirectory(const std::string& directory);

}  // namespace platform

namespace platform {
// Full path of the file that holds this code: the library when the agent is
// loaded as one, else the executable.
std::string ModulePath();
}  // namespace platform
