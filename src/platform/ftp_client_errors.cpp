/*
 * Turns an FTP failure into a result for the log: InternetErrorText maps a WinINet error number to
 * a fixed sentence, and FtpFailure uses the system's text for a local-file failure and that
 * sentence otherwise, adds the detail in brackets and caps the length.
 */
#include "platform/ftp_client_errors.h"

#include "platform/errors.h"

namespace platform {
namespace {

constexpr size_t kMaxMessage = 1024;

}  // namespace

std::string InternetErrorText(long code) {
  switch (code) {
    case kInetErrTimeout: return "The operation timed out";
    case kInetErrExtendedError: return "The server refused the request";
    case kInetErrInvalidUrl: return "The server address is not valid";
    case kInetErrNameNotResolved: return "The server name or address could not be resolved";
    // Both refused-login numbers share one sentence, so a Windows log and a Wine log read alike.
    case kInetErrIncorrectPassword:
    case kInetErrLoginFailure: return "The server refused the user ID or password";
    case kInetErrOperationCancelled: return "The operation was cancelled";
    case kInetErrCannotConnect: return "A connection with the server could not be established";
    case kInetErrConnectionAborted: return "The connection with the server was ended by the server";
    case kInetErrConnectionReset: return "The connection with the server was reset";
    case kInetErrSessionNotOpened: return "No Internet session could be opened";
    default: return "An internal error occurred in the Internet layer";
  }
}

FtpResult FtpFailure(FtpOutcome outcome, long code, const std::string& detail) {
  // kLocalFile carries a system error code rather than a WinINet number, so only its text comes
  // from ErrorMessage.
  std::string text = outcome == FtpOutcome::kLocalFile ? ErrorMessage(code) : InternetErrorText(code);
  if (!detail.empty()) text += " (" + detail + ")";
  // The cap applies to the whole text, detail included: a 1030-byte text keeps its first 1024
  // bytes.
  return FtpResult {outcome, code, text.substr(0, kMaxMessage)};
}

}  // namespace platform
