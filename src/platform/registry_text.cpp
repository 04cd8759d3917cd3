/*
 * Reads a value into a zeroed 260-byte buffer and keeps its bytes up to the first zero.
 */
#include "platform/registry_text.h"

#include <cstring>

#include "platform/errors.h"

namespace platform {

long ReadRegistryText(const RegistryKey& key, const std::string& name, std::string* text, uint32_t* type) {
  char buffer[kRegistryTextBuffer] = {};
  uint32_t size = sizeof buffer;
  long result = key.QueryValue(name, type, buffer, &size);
  if (result != kErrSuccess) return result;
  // The reported size bounds the scan: size 6 holding "abc\0xy" gives "abc".
  text->assign(buffer, strnlen(buffer, size < sizeof buffer ? size : sizeof buffer));
  return kErrSuccess;
}

}  // namespace platform
