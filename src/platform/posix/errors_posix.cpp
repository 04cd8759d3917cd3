/*
 * Translates errno into the agent's error codes, keeps the last failure of each thread, and turns
 * a code back into text. Callers record a failure with SetLastErrorCode and read it back with
 * LastErrorCode. When nothing has been recorded, LastErrorCode translates the current errno
 * instead, so a failed system call still reports itself. ErrorMessage gives the Windows wording
 * for the agent's own codes and the system's errno text for codes in the errno range.
 */
#include <cerrno>
#include <cstring>

#include "common/strformat.h"
#include "platform/errors.h"
#include "platform/posix/errno_code.h"

namespace platform {

namespace {
// Our own codes travel beside errno in one thread-local slot, so a caller
// always reads the failure of the last call it made.
thread_local long lastError = 0;

// The largest errno value that gets a code of its own in the errno range.
constexpr int kMaxErrno = 0x0FFF;

// Windows wording for each of the agent's own codes. Any other code gets null, which lets
// ErrorMessage try the errno range next.
const char* SystemText(long code) {
  switch (code) {
    case kErrSuccess: return "The operation completed successfully.";
    case kErrFileNotFound: return "The system cannot find the file specified.";
    case kErrPathNotFound: return "The system cannot find the path specified.";
    case kErrAccessDenied: return "Access is denied.";
    case kErrInvalidHandle: return "The handle is invalid.";
    case kErrNotEnoughMemory: return "Not enough memory resources are available to process this command.";
    case kErrInvalidData: return "The data is invalid.";
    case kErrSharingViolation:
      return "The process cannot access the file because it is being used by another process.";
    case kErrHandleEof: return "Reached the end of the file.";
    case kErrHandleDiskFull: return "The disk is full.";
    case kErrFileExists: return "The file exists.";
    case kErrInvalidParameter: return "The parameter is incorrect.";
    case kErrDiskFull: return "There is not enough space on the disk.";
    case kErrInsufficientBuffer: return "The data area passed to a system call is too small.";
    case kErrAlreadyExists: return "Cannot create a file when that file already exists.";
    case kErrMoreData: return "More data is available.";
    case kErrNoMoreItems: return "No more data is available.";
    case kErrTimeout: return "This operation returned because the timeout period expired.";
    case kErrRegistryCorrupt: return "The configuration registry database is corrupt.";
    case kErrRegistryIoFailed:
      return "An I/O operation initiated by the registry failed unrecoverably. The registry could not read in, or "
             "write out, or flush, one of the files that contain the system's image of the registry.";
    case kErrKeyDeleted: return "Illegal operation attempted on a registry key that has been marked for deletion.";
    case kErrModNotFound: return "The specified module could not be found.";
    case kErrProcNotFound: return "The specified procedure could not be found.";
    case kErrWsaNotSocket: return "An operation was attempted on something that is not a socket.";
    case kErrWsaNetUnreachable: return "A socket operation was attempted to an unreachable network.";
    case kErrWsaConnAborted: return "An established connection was aborted by the software in your host machine.";
    case kErrWsaConnReset: return "An existing connection was forcibly closed by the remote host.";
    case kErrWsaNotConnected:
      return "A request to send or receive data was disallowed because the socket is not connected and (when "
             "sending on a datagram socket using a sendto call) no address was supplied.";
    case kErrWsaTimedOut:
      return "A connection attempt failed because the connected party did not properly respond after a period of "
             "time, or established connection failed because connected host has failed to respond.";
    case kErrWsaConnRefused: return "No connection could be made because the target machine actively refused it.";
    case kErrWsaHostUnreachable: return "A socket operation was attempted to an unreachable host.";
    case kErrWsaHostNotFound: return "No such host is known.";
    default: return nullptr;
  }
}

}  // namespace

// Errno values with a Windows meaning map onto that code, and several can share one: EACCES, EPERM
// and EISDIR all become access denied.
long CodeFromErrno(int error) {
  switch (error) {
    case 0: return kErrSuccess;
    case ENOENT: return kErrFileNotFound;
    case ENOTDIR: return kErrPathNotFound;
    case EACCES:
    case EPERM:
    case EISDIR: return kErrAccessDenied;
    case ENOSPC:
    case EDQUOT:
    case EFBIG: return kErrDiskFull;
    case EEXIST: return kErrAlreadyExists;
    case EINVAL: return kErrInvalidParameter;
    case EBUSY:
    case ETXTBSY: return kErrSharingViolation;
    case EBADF: return kErrInvalidHandle;
    case ENOMEM: return kErrNotEnoughMemory;
    case ETIMEDOUT: return kErrTimeout;
    default: break;
  }
  // Every other value lands in the errno range, so errno 200 becomes 0xF0C8. A negative value or
  // one above 0xFFF is clamped to 0xFFF, giving 0xFFFF, so the result never passes 16 bits.
  if (error < 0 || error > kMaxErrno) error = kMaxErrno;
  return kErrErrnoBase + error;
}

// A recorded code wins. Zero means nothing was recorded, so the current errno is translated
// instead.
long LastErrorCode() { return lastError ? lastError : CodeFromErrno(errno); }

// Recording success also clears errno, so the fallback in LastErrorCode reads 0 rather than a
// stale failure from an earlier call.
void SetLastErrorCode(long code) {
  lastError = code;
  if (code == 0) errno = 0;
}

std::string ErrorMessage(long code) {
  if (const char* text = SystemText(code)) return text;
  // The base itself is excluded, since errno 0 already maps to success. The difference from the
  // base is the errno value handed to strerror_r, whose GNU form returns the text either in the
  // buffer or as a static string.
  if (code > kErrErrnoBase && code <= kErrErrnoBase + kMaxErrno) {
    char buffer[256];
    return std::string(strerror_r(static_cast<int>(code - kErrErrnoBase), buffer, sizeof buffer));
  }
  // A code found in neither table is shown by its number.
  return StrFormat("Unknown error %ld.", code);
}

}  // namespace platform
