#pragma once
// The text of the database part of the report: the source label lines and
// one line per table row, each ended by a carriage return and line feed.
#include <string>
#include <vector>

std::string PosSourceLine(const std::string& label);
std::string AccessCtrlSourceLine(const std::string& label);

// A column's value as the report carries it: line breaks and tabs of the
// "fldSQL" column flattened to blanks, "<" and ">" turned into braces, and
// everything else, bytes above 127 included, left as it is.
std::string ReportValueText(const std::string& columnName, std::string value);

// Builds one row line column by column, so that a row is written whole or
// not at all.
class RowLineBuilder {
 public:
  explicit RowLineBuilder(const std::string& element) : element_(element) {}
  void Begin();
  void AddColumn(const std::string& columnName, const std::string& value);
  // The finished line, valid until the next Begin.
  const std::string& End();

 private:
  std::string element_;
  std::string line_;
};
