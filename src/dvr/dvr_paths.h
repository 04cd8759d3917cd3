#pragma once
// Path handling with the shell's rules the DVR monitors rely on.
#include <string>

// The path without its last component ("" when it has none).
std::string RemoveFileSpec(const std::string& path);
// Joins a name to a directory with one separator between them.
std::string AppendPath(const std::string& directory, const std::string& name);
// The extension of the last component, with its dot ("" when it has none).
std::string FindExtension(const std::string& path);
// The status directory that belongs to the DVR's server program.
std::string StatusDirectoryOf(const std::string& serverPath);
