#pragma once
// The Internet error numbers an FTP failure carries. The values are the
// Windows Internet ones on every platform, so a log reads the same whichever
// build wrote it and the support staff's list of codes still applies.
#include <string>

#include "platform/ftp_client.h"

namespace platform {

constexpr long kInetErrSessionNotOpened = 12001;    // no Internet session could be opened
constexpr long kInetErrTimeout = 12002;             // the operation timed out
constexpr long kInetErrExtendedError = 12003;       // the server answered with an error
constexpr long kInetErrInternalError = 12004;       // anything not listed here
constexpr long kInetErrInvalidUrl = 12005;          // the server address is not usable
constexpr long kInetErrNameNotResolved = 12007;     // no such host
constexpr long kInetErrIncorrectPassword = 12014;   // the login was refused
constexpr long kInetErrLoginFailure = 12015;        // the login was refused (Wine's number)
constexpr long kInetErrOperationCancelled = 12017;  // given up because the caller stopped it
constexpr long kInetErrCannotConnect = 12029;       // nothing answers at that address and port
constexpr long kInetErrConnectionAborted = 12030;   // the server ended the connection
constexpr long kInetErrConnectionReset = 12031;     // the connection broke

// Windows refuses a login with 12014; Wine's WinINet says 12015 for the same.
inline bool IsRefusedLogin(long code) {
  return code == kInetErrIncorrectPassword || code == kInetErrLoginFailure;
}

// A clear sentence for a person reading the log, without a full stop.
std::string InternetErrorText(long code);

// A failed result: the code's text (the system's for a local file, else the
// sentence above) followed by the detail in brackets, cut to 1024 bytes.
FtpResult FtpFailure(FtpOutcome outcome, long code, const std::string& detail);

}  // namespace platform
