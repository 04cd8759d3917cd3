/*
 * Reads a registry value as text into a fixed buffer; on a failed query the string is left
 * untouched and the error is returned.
 */
#include "dvr/registry_text.h"

#include <cstring>

#include "dvr/dvr_keys.h"
#include "platform/errors.h"

long ReadRegistryText(const platform::RegistryKey& key, const std::string& name, std::string* text) {
  char buffer[kRegistryTextBuffer] = {};
  uint32_t size = sizeof buffer;
  uint32_t type = 0;
  long result = key.QueryValue(name, &type, buffer, &size);
  if (result != platform::kErrSuccess) return result;
  // Stops at the first NUL within the reported size.
  text->assign(buffer, strnlen(buffer, size < sizeof buffer ? size : sizeof buffer));
  return platform::kErrSuccess;
}
