#include "host_log.h"

#include <cstdio>

#include "platform/paths.h"

namespace {

void WriteLine(std::FILE* stream, const std::string& program, const std::string& text) {
  std::fprintf(stream, "%s: %s\n", program.c_str(), text.c_str());
}

}  // namespace

void HostLog(const std::string& text) {
  static const std::string executable = platform::ExecutablePath();
  static const std::string program = platform::FileNameOf(executable);
  WriteLine(stderr, program, text);
  if (std::fflush(stderr) == 0 && !std::ferror(stderr)) return;
  // A desktop host started at logon has no standard error: the line goes to
  // a file beside the host instead, so that a failed install still leaves a
  // word where a technician looks.
  std::clearerr(stderr);
  const std::string path = platform::RemoveExtension(executable) + "-host.log";
  if (std::FILE* file = std::fopen(path.c_str(), "a")) {
    WriteLine(file, program, text);
    std::fclose(file);
  }
}
