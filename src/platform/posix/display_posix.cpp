#include <dlfcn.h>

#include <cstdlib>

#include "platform/display.h"

namespace platform {

namespace {

std::string EnvironmentText(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? std::string(value) : std::string();
}

// Opens and closes one X connection, as the toolkit's first step would.
// libxcb is taken at run time: without it no window could be shown anyway.
bool XServerAnswers(const std::string& display) {
  void* xcb = dlopen("libxcb.so.1", RTLD_NOW | RTLD_LOCAL);
  if (xcb == nullptr) return false;
  using Connect = void* (*)(const char*, int*);
  using HasError = int (*)(void*);
  using Disconnect = void (*)(void*);
  auto connect = reinterpret_cast<Connect>(dlsym(xcb, "xcb_connect"));
  auto hasError = reinterpret_cast<HasError>(dlsym(xcb, "xcb_connection_has_error"));
  auto disconnect = reinterpret_cast<Disconnect>(dlsym(xcb, "xcb_disconnect"));
  bool answers = false;
  if (connect != nullptr && hasError != nullptr && disconnect != nullptr) {
    // A failed connect still returns a connection object, in an error state.
    void* connection = connect(display.c_str(), nullptr);
    answers = connection != nullptr && hasError(connection) == 0;
    if (connection != nullptr) disconnect(connection);
  }
  dlclose(xcb);
  return answers;
}

}  // namespace

DisplayState ProbeDisplay(std::string* name) {
  const std::string x = EnvironmentText("DISPLAY");
  const std::string wayland = EnvironmentText("WAYLAND_DISPLAY");
  if (!x.empty()) {
    *name = x;
    if (XServerAnswers(x)) return DisplayState::kReachable;
    // A Wayland session's toolkit goes there first; leave it that choice.
    return wayland.empty() ? DisplayState::kUnreachable : DisplayState::kReachable;
  }
  *name = wayland;
  return wayland.empty() ? DisplayState::kNoneNamed : DisplayState::kReachable;
}

}  // namespace platform
