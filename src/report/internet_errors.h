#pragma once
// The Internet error codes the upload's log lines carry. The values are the
// Windows Internet ones, so a log reads the same on every platform and the
// support staff's list of codes still applies.
#include <string>

constexpr long kInetErrTimeout = 12002;             // the operation timed out
constexpr long kInetErrExtendedError = 12003;       // the server answered with an error
constexpr long kInetErrInternalError = 12004;       // anything not listed here
constexpr long kInetErrInvalidUrl = 12005;          // the server address is not usable
constexpr long kInetErrNameNotResolved = 12007;     // no such host
constexpr long kInetErrIncorrectPassword = 12014;   // the login was refused
constexpr long kInetErrCannotConnect = 12029;       // nothing answers at that address and port
constexpr long kInetErrConnectionAborted = 12030;   // the server ended the connection
constexpr long kInetErrConnectionReset = 12031;     // the connection broke
constexpr long kInetErrSessionNotOpened = 12001;    // no Internet session could be opened

// A clear sentence for a person reading the log, without a full stop.
std::string InternetErrorText(long code);
