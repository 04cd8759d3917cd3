#pragma once
// Which server the version checker asks for new versions.
#include <string>

// The REG_SZ value under the settings key that points the checker at another
// update server, "host" or "host:port", for staging and tests.
constexpr const char kUpdateServerValue[] = "UpdateServer";

// The server named by that value when it holds a plain host or host:port,
// else our default server host.
std::string ReadUpdateServer();

// True for "host", "host:port", "[v6-address]" and "[v6-address]:port";
// anything that could change the meaning of the URL it is put into is not.
bool IsPlainServerAddress(const std::string& address);
