/*
 * Turns what an ODBC handle reports after a failed call into an OdbcError and renders it as log
 * text. FromHandle reads the handle's diagnostic records one by one with SQLGetDiagRec, asking
 * again with a larger buffer when a message was cut. SplitOrigin then separates each message's
 * bracketed prefixes from its text. StateText and MessageText join the collected records, one line
 * per record.
 */
#include "sources/odbc_error.h"

#include "platform/odbc_api.h"

#include <algorithm>

#include "common/strformat.h"

namespace odbc {

void SplitOrigin(const std::string& rawMessage, std::string* origin, std::string* message) {
  size_t pos = 0;
  // Each pass steps over one "[...]" group. For "[A][B] text", pos goes to 3, then to 6, so origin
  // is "[A][B]" and message is "text". For "[A][B", no closing bracket is found, so origin is
  // "[A]" and message is "[B".
  while (pos < rawMessage.size() && rawMessage[pos] == '[') {
    size_t close = rawMessage.find(']', pos);
    if (close == std::string::npos) break;
    pos = close + 1;
  }
  *origin = rawMessage.substr(0, pos);
  // The blank is dropped only after a real prefix, so a message that starts with a blank keeps it.
  if (pos > 0 && pos < rawMessage.size() && rawMessage[pos] == ' ') ++pos;
  *message = rawMessage.substr(pos);
}

OdbcError OdbcError::FromHandle(SQLSMALLINT handleType, SQLHANDLE handle, SQLRETURN code) {
  OdbcError error;
  error.returnCode_ = code;
  // With no handle there are no records, so IsDatabaseError is false and only the code is kept.
  if (handle == SQL_NULL_HANDLE) return error;
  // The loop ends only when SQLGetDiagRec stops succeeding, which happens after the last record or
  // on an error.
  for (SQLSMALLINT number = 1;; ++number) {
    SQLCHAR state[SQL_SQLSTATE_SIZE + 1] = {};
    SQLINTEGER nativeError = 0;
    SQLSMALLINT length = 0;
    std::string text(SQL_MAX_MESSAGE_LENGTH, '\0');
    SQLRETURN rc = SQLGetDiagRec(handleType, handle, number, state, &nativeError,
                                 reinterpret_cast<SQLCHAR*>(text.data()),
                                 static_cast<SQLSMALLINT>(text.size()), &length);
    // length is the full message length, so a value at least the buffer size means the text was
    // cut. A message of length L is then read again into L + 1 bytes, leaving room for the
    // terminator.
    if (rc == SQL_SUCCESS_WITH_INFO && length >= static_cast<SQLSMALLINT>(text.size())) {
      // The message did not fit: ask again with room for all of it.
      text.assign(static_cast<size_t>(length) + 1, '\0');
      rc = SQLGetDiagRec(handleType, handle, number, state, &nativeError,
                         reinterpret_cast<SQLCHAR*>(text.data()),
                         static_cast<SQLSMALLINT>(text.size()), &length);
    }
    if (!SQL_SUCCEEDED(rc)) break;
    // The min keeps the size within what was written and drops the terminator, even if length
    // still exceeds the buffer.
    text.resize(std::min<size_t>(static_cast<size_t>(length), text.size() - 1));
    DiagnosticRecord record;
    record.state = reinterpret_cast<const char*>(state);
    record.nativeError = nativeError;
    SplitOrigin(text, &record.origin, &record.message);
    error.records_.push_back(std::move(record));
  }
  return error;
}

OdbcError OdbcError::Other(SQLRETURN code) {
  OdbcError error;
  error.returnCode_ = code;
  return error;
}

std::string OdbcError::StateText() const {
  std::string text;
  for (const DiagnosticRecord& record : records_) {
    text += StrFormat("State:%s,Native:%ld,Origin:%s\n", record.state.c_str(), record.nativeError,
                      record.origin.c_str());
  }
  return text;
}

std::string OdbcError::MessageText() const {
  std::string text;
  for (const DiagnosticRecord& record : records_) text += record.message + "\n";
  return text;
}

std::string OdbcError::MessageText(size_t maxChars) const {
  std::string text = MessageText();
  // The cut counts bytes, so it can drop the last line feed or split a line.
  if (text.size() > maxChars) text.resize(maxChars);
  return text;
}

}  // namespace odbc
