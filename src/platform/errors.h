#pragma once
// System error codes as the agent logs them. The values are the Windows
// ones, so a log reads the same whichever platform wrote it.
#include <string>

namespace platform {

constexpr long kErrSuccess = 0;
constexpr long kErrFileNotFound = 2;
constexpr long kErrPathNotFound = 3;
constexpr long kErrAccessDenied = 5;
constexpr long kErrInvalidHandle = 6;
constexpr long kErrNotEnoughMemory = 8;
constexpr long kErrInvalidData = 13;
constexpr long kErrSharingViolation = 32;
constexpr long kErrHandleEof = 38;
constexpr long kErrHandleDiskFull = 39;
constexpr long kErrFileExists = 80;
constexpr long kErrInvalidParameter = 87;
constexpr long kErrDiskFull = 112;
constexpr long kErrInsufficientBuffer = 122;
constexpr long kErrAlreadyExists = 183;
constexpr long kErrMoreData = 234;
constexpr long kErrNoMoreItems = 259;
constexpr long kErrTimeout = 1460;
constexpr long kErrRegistryCorrupt = 1015;
constexpr long kErrRegistryIoFailed = 1016;
constexpr long kErrKeyDeleted = 1018;
constexpr long kErrModNotFound = 126;
constexpr long kErrProcNotFound = 127;
// The Windows Sockets codes of the failures a TCP connection meets.
constexpr long kErrWsaNotSocket = 10038;
constexpr long kErrWsaNetUnreachable = 10051;
constexpr long kErrWsaConnAborted = 10053;
constexpr long kErrWsaConnReset = 10054;
constexpr long kErrWsaNotConnected = 10057;
constexpr long kErrWsaTimedOut = 10060;
constexpr long kErrWsaConnRefused = 10061;
constexpr long kErrWsaHostUnreachable = 10065;
constexpr long kErrWsaHostNotFound = 11001;

// The calling thread's last system error code (GetLastError on Windows).
long LastErrorCode();
void SetLastErrorCode(long code);
// The system's message text for an error code, without a trailing line break.
// Every code above has the Windows text.
std::string ErrorMessage(long code);

}  // namespace platform
