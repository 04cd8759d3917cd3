#pragma once
// Whether the desktop the environment names can show the agent's windows.
#include <string>

namespace platform {

enum class DisplayState {
  kReachable,    // windows can be shown
  kNoneNamed,    // the environment names no display (a service, a console)
  kUnreachable,  // a display is named, but nothing answers there
};

// Tries the display the environment names, without a toolkit: a toolkit
// that meets a display it cannot open ends the process. *name is the
// display's name, where one is named.
DisplayState ProbeDisplay(std::string* name);

// Set to anything but empty or "0", the agent runs without windows on
// purpose (a service manager's run), whatever the desktop could show.
constexpr char kNoWindowsVariable[] = "TRELLANE_NO_WINDOWS";
bool WindowsTurnedOff();

}  // namespace platform
