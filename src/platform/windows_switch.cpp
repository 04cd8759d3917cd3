/*
 * Off for any non-empty value except "0", such as "1" or "yes".
 */
#include <cstdlib>
#include <string>

#include "platform/display.h"

namespace platform {

bool WindowsTurnedOff() {
  const char* value = std::getenv(kNoWindowsVariable);
  return value != nullptr && *value != '\0' && std::string(value) != "0";
}

}  // namespace platform
