#pragma once
// Starting other programs without a shell.
#include <string>
#include <vector>

namespace platform {

// Starts the program with the arguments as given (no shell, no quoting
// rules); true when the program was started.
bool StartProgram(const std::string& program, const std::vector<std::string>& arguments);
// Opens a text file in the desktop's text viewer.
bool StartTextViewer(const std::string& path);
// Writes a line to the platform's debug output (never to the diagnostic log).
void DebugOutput(const std::string& text);

}  // namespace platform
