/*
 * Decides which update server the version checker talks to and whether it checks at all, both read
 * from the settings store. IsPlainServerAddress accepts either a bracketed run of hex digits,
 * colons and dots, or a host of letters, digits, dots, dashes and underscores, each with an
 * optional port that ParsePortNumber must accept. ReadUpdateServer falls back to the default host
 * for an empty or rejected value.
 */
#include "update/update_server.h"

#include <cctype>

#include "common/strings.h"
#include "config/server_defaults.h"
#include "config/settings.h"

namespace {

bool IsHostCharacter(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '.' || c == '-' || c == '_';
}

bool IsPort(const std::string& text) {
  uint16_t port = 0;
  return ParsePortNumber(text, &port);
}

}  // namespace

bool IsPlainServerAddress(const std::string& address) {
  std::string host = address;
  std::string port;
  if (!address.empty() && address.front() == '[') {
    size_t close = address.find(']');
    // A missing ']' is refused, and so is close == 1, which is "[]" with nothing inside.
    if (close == std::string::npos || close == 1) return false;
    for (size_t i = 1; i < close; ++i) {
      char c = address[i];
      if (!std::isxdigit(static_cast<unsigned char>(c)) && c != ':' && c != '.') return false;
    }
    std::string rest = address.substr(close + 1);
    // A bracketed address with nothing after ']' needs no port.
    if (rest.empty()) return true;
    return rest.front() == ':' && IsPort(rest.substr(1));
  }
  // Only the first colon splits host from port, so an unbracketed "a:b:c" leaves "b:c" for IsPort
  // to judge.
  size_t colon = address.find(':');
  if (colon != std::string::npos) {
    host = address.substr(0, colon);
    port = address.substr(colon + 1);
    if (!IsPort(port)) return false;
  }
  if (host.empty()) return false;
  for (char c : host) {
    if (!IsHostCharacter(c)) return false;
  }
  return true;
}

std::string ReadUpdateServer() {
  std::string configured;
  TheSettings().ReadRegString(kSectionNone, kUpdateServerValue, configured);
  if (!configured.empty() && IsPlainServerAddress(configured)) return configured;
  return kDefaultServerHost;
}

bool SelfUpdateEnabled() { return TheSettings().ReadRegDWORD(kSectionNone, kSelfUpdateValue, 1) != 0; }
