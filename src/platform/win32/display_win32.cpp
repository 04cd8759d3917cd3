#include "platform/display.h"

namespace platform {

// A Windows session always has its desktop; a program started where no one
// is logged on never shows its windows, but opening them does not end it.
DisplayState ProbeDisplay(std::string* name) {
  if (name) name->clear();
  return DisplayState::kReachable;
}

}  // namespace platform
