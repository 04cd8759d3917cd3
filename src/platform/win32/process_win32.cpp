/*
 * Starts other programs from a quoted Windows command line and writes debug text. QuoteArgument is
 * shared with the restart code, and StartProgram starts its program without waiting or handing it
 * handles.
 */
#include <cstdio>
#include <cstdlib>

#include "platform/errors.h"
#include "platform/process.h"
#include "platform/win32/windows_api.h"

namespace platform {

namespace win32 {

std::string QuoteArgument(const std::string& argument) {
  // An empty argument is still quoted, as "", so it stays one argument.
  if (!argument.empty() && argument.find_first_of(" \t\n\v\"") == std::string::npos) return argument;
  std::string quoted = "\"";
  size_t backslashes = 0;
  for (char c : argument) {
    if (c == '\\') {
      ++backslashes;
      continue;
    }
    // Backslashes before a quote are doubled, and the quote escaped.
    quoted.append(c == '"' ? backslashes * 2 + 1 : backslashes, '\\');
    backslashes = 0;
    quoted += c;
  }
  quoted.append(backslashes * 2, '\\');
  return quoted + "\"";
}

}  // namespace win32

using win32::QuoteArgument;

bool StartProgram(const std::string& program, const std::vector<std::string>& arguments) {
  std::string commandLine = QuoteArgument(program);
  for (const std::string& argument : arguments) commandLine += " " + QuoteArgument(argument);
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  if (!CreateProcessA(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                      &process)) {
    return false;
  }
  // The program runs on its own; nothing here waits for it.
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return true;
}

bool StartTextViewer(const std::string& path) {
  // A set, non-empty TRELLANE_TEXT_VIEWER chooses the viewer.
  if (const char* viewer = std::getenv("TRELLANE_TEXT_VIEWER"); viewer && *viewer) {
    return StartProgram(viewer, {path});
  }
  return StartProgram("notepad.exe", {path});
}

void DebugOutput(const std::string& text) {
  OutputDebugStringA((text + "\n").c_str());
  // The variable only has to exist; any value, even an empty one, turns on the copy to stderr.
  if (std::getenv("TRELLANE_DEBUG_OUTPUT")) std::fprintf(stderr, "%s\n", text.c_str());
}

}  // namespace platform
