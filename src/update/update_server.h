#pragma once
// Whether the version checker asks for new versions, and which server.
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

// The REG_DWORD value under the settings key that turns the self-update off
// with 0, where another installer owns the library file (the Debian package
// sets it). Absent, or any other number, leaves the self-update on.
constexpr const char kSelfUpdateValue[] = "SelfUpdate";

bool SelfUpdateEnabled();
