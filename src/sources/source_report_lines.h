#pragma once
// The text of the database part of the report: the source label lines and
// one line per table row, each ended by a carriage return and line feed.
#include <string>
#include <vector>

std::string PosSourceLine(const std::string& label);
std::string AccessCtrlSourceLine(const std::string& label);

// Builds row lines of one result onto the end of a text: the tags of the
// element and of every column are made once, and each value is changed as
// the report carries it while it is copied, so a row costs no allocation
// once the text has grown to hold it.
class RowLineBuilder {
 public:
  RowLineBuilder(const std::string& element, const std::vector<std::string>& columnNames);
  void Begin(std::string* line) const;
  // A column's value as the report carries it: line breaks and tabs of the
  // "fldSQL" column flattened to blanks, "<" and ">" turned into braces, and
  // everything else, bytes above 127 included, left as it is.
  void AddColumn(std::string* line, size_t column, const std::string& value) const;
  void End(std::string* line) const;

 private:
  struct ColumnTags {
    std::string open;
    std::string close;
    bool flattensLineBreaks;
  };
  std::string open_;
  std::string close_;
  std::vector<ColumnTags> columns_;
};
