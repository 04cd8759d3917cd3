/*
 * Turns the Internet error codes into sentences for the log, with the same text on every platform.
 * Describe in the FTP upload adds curl's detail after these sentences.
 */
#include "report/internet_errors.h"

std::string InternetErrorText(long code) {
  switch (code) {
    case kInetErrTimeout: return "The operation timed out";
    case kInetErrExtendedError: return "The server refused the request";
    case kInetErrInvalidUrl: return "The server address is not valid";
    case kInetErrNameNotResolved: return "The server name or address could not be resolved";
    case kInetErrIncorrectPassword: return "The server refused the user ID or password";
    case kInetErrCannotConnect: return "A connection with the server could not be established";
    case kInetErrConnectionAborted: return "The connection with the server was ended by the server";
    case kInetErrConnectionReset: return "The connection with the server was reset";
    case kInetErrSessionNotOpened: return "No Internet session could be opened";
    // kInetErrInternalError and any code not listed share this sentence.
    default: return "An internal error occurred in the Internet layer";
  }
}
