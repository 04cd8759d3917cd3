/*
 * Starts the update FTP server script on a free loopback port for the update account, builds
 * library-like bytes carrying a version stamp, and changes the current directory for a scope.
 */
#include "update_test_support.h"

#include "platform/paths.h"

namespace {
constexpr char kServerScript[] = TRELLANE_SOURCE_DIR "/tests/update/update_ftp_server.py";
constexpr char kVersionMarker[] = "@(#)TRELLANE-PRODUCT-VERSION:";
}  // namespace

bool UpdateServer::Start(const std::string& directory, const UpdateServerOptions& options) {
  port_ = FreeLoopbackPort();
  std::vector<std::string> argv = {kSystemPython, kServerScript, std::to_string(port_), kUpdateUser,
                                   kUpdatePassword, ServerPath(directory)};
  // Options left at their defaults (rate 0, vanish point -1, no events file) add no flags to the
  // script.
  if (options.bytesPerSecond > 0) {
    argv.insert(argv.end(), {"--rate", std::to_string(options.bytesPerSecond)});
  }
  if (options.vanishAfter >= 0) {
    argv.insert(argv.end(), {"--vanish-after", std::to_string(options.vanishAfter)});
  }
  if (!options.eventsFile.empty()) argv.insert(argv.end(), {"--events", ServerPath(options.eventsFile)});
  return process_.Start(argv, port_);
}

// Filler runs up to size/2 bytes, then the marker, the version and a NUL, then more filler up to
// size; a stamp longer than the second half makes the result longer than size. Both fillers are
// fixed patterns, so equal arguments give equal bytes, and tests can compare a download with a
// fresh call.
std::string StampedLibrary(const std::string& version, size_t size) {
  std::string stamp = std::string(kVersionMarker) + version + '\0';
  std::string bytes;
  bytes.reserve(size + stamp.size());
  for (size_t i = 0; bytes.size() < size / 2; ++i) bytes.push_back(static_cast<char>((i * 131 + 7) % 251));
  bytes += stamp;
  for (size_t i = 0; bytes.size() < size; ++i) bytes.push_back(static_cast<char>((i * 17 + 3) % 253));
  return bytes;
}

CurrentDirectoryScope::CurrentDirectoryScope(const std::string& directory)
    : previous_(platform::CurrentDirectory()) {
  platform::SetCurrentDirectory(directory);
}

CurrentDirectoryScope::~CurrentDirectoryScope() { platform::SetCurrentDirectory(previous_); }
