#pragma once
// The text of the database part of the report: the source label lines and
// one line per table row, each ended by a carriage return and line feed.
#include <string>
#include <string_view>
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
  // everything else, bytes above 127 included, left as it is. Every column
  // of the row is added, in column order, between Begin and End.
  void AddColumn(std::string* line, size_t column, std::string_view value) const;
  void End(std::string* line) const;

 private:
  struct ColumnTags {
    std::string tagsAfter;  // its closing tag and the next opening one
    bool flattensLineBreaks;
  };
  std::string begin_;  // the element's opening tag and the first column's
  std::string end_;    // the element's closing tag when there is no column
  std::vector<ColumnTags> columns_;
};
