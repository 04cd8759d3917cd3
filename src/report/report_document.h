#pragma once
// The report file of one cycle: its envelope, and the open file the sources
// append their elements to between Start and End.
#include <string>

#include "platform/file.h"

class CReportDocument {
 public:
  CReportDocument() = default;
  virtual ~CReportDocument();
  CReportDocument(const CReportDocument&) = delete;
  CReportDocument& operator=(const CReportDocument&) = delete;

  // Creates the file (truncating an old one), unshared, and writes
  // "<File>\r\n", the CurrCompTime and Version elements. A failure is logged
  // as "XMLStart() Error: %s" and leaves the file closed.
  bool Start(const std::string& path, const std::string& versionText);
  // Writes "</File>" and closes the file. A failure is logged as
  // "XMLEnd() Error: %s": the report is unfinished and must not be sent.
  bool End();
  platform::File& file() { return file_; }

 private:
  bool Fail(const char* step);
  platform::File file_;
};
