#include <cstdint>

#include "common/strings.h"
#include "platform/ftp_client.h"

namespace platform {
namespace {

constexpr int kDefaultFtpPort = 21;

}  // namespace

void SplitServerAddress(const std::string& server, std::string* host, int* port) {
  *host = server;
  *port = kDefaultFtpPort;
  size_t colon = server.rfind(':');
  if (colon == std::string::npos || colon == 0) return;
  // A bare IPv6 address has colons of its own; it needs brackets to carry a port.
  bool bracketed = server.front() == '[' && server[colon - 1] == ']';
  if (!bracketed && server.find(':') != colon) return;
  uint16_t value = 0;
  if (!ParsePortNumber(std::string_view(server).substr(colon + 1), &value)) return;
  *host = server.substr(0, colon);
  *port = value;
}

}  // namespace platform
