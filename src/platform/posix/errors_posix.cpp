#include <cerrno>
#include <cstring>

#include "platform/errors.h"

namespace platform {

namespace {
// Our own codes travel beside errno in one thread-local slot, so a caller
// always reads the failure of the last call it made.
thread_local long lastError = 0;
}  // namespace

long LastErrorCode() { return lastError ? lastError : errno; }

void SetLastErrorCode(long code) {
  lastError = code;
  if (code == 0) errno = 0;
}

std::string ErrorMessage(long code) {
  switch (code) {
    case kErrSharingViolation:
      return "The process cannot access the file because it is being used by another process.";
    case kErrRegistryCorrupt:
      return "The configuration registry database is corrupt.";
    case kErrMoreData:
      return "More data is available.";
    case kErrKeyDeleted:
      return "Illegal operation attempted on a registry key that has been marked for deletion.";
    default:
      break;
  }
  char buffer[256];
  return std::string(strerror_r(static_cast<int>(code), buffer, sizeof buffer));
}

}  // namespace platform
