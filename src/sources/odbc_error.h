#pragma once
// What a failed ODBC call left behind: its return code and the driver
// manager's diagnostic records, and the two texts the log is made of.
#include <string>
#include <vector>

#include "platform/odbc_api.h"

namespace odbc {

struct DiagnosticRecord {
  std::string state;    // the five-character SQL state
  long nativeError = 0;
  std::string origin;   // the bracketed prefixes that began the message
  std::string message;  // the message without them
};

class OdbcError {
 public:
  OdbcError() = default;
  // Collects the diagnostic records of the handle after a call returned code.
  static OdbcError FromHandle(SQLSMALLINT handleType, SQLHANDLE handle, SQLRETURN code);
  // A failure that is not the database's: no handle, no diagnostics.
  static OdbcError Other(SQLRETURN code);

  // A database error is one the driver or driver manager explained.
  bool IsDatabaseError() const { return !records_.empty(); }
  SQLRETURN returnCode() const { return returnCode_; }
  const std::vector<DiagnosticRecord>& records() const { return records_; }

  // "State:%s,Native:%ld,Origin:%s\n" for each record.
  std::string StateText() const;
  // Each record's message followed by a line feed.
  std::string MessageText() const;
  // The message text cut to at most maxChars characters.
  std::string MessageText(size_t maxChars) const;

 private:
  SQLRETURN returnCode_ = SQL_SUCCESS;
  std::vector<DiagnosticRecord> records_;
};

// Splits "[vendor][component]text" into its bracketed origin and the text,
// dropping one blank that follows the brackets.
void SplitOrigin(const std::string& rawMessage, std::string* origin, std::string* message);

}  // namespace odbc
