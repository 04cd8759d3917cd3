#include "sources/source_report_lines.h"

#include "common/strings.h"

std::string PosSourceLine(const std::string& label) { return "<POSSOURCE>" + label + "</POSSOURCE>\r\n"; }

std::string AccessCtrlSourceLine(const std::string& label) {
  return "<ACCTRLSOURCE>" + label + "</ACCTRLSOURCE>\r\n";
}

std::string ReportValueText(const std::string& columnName, std::string value) {
  if (EqualsNoCase(columnName, "fldSQL")) {
    for (char& c : value) {
      if (c == '\n' || c == '\t' || c == '\r') c = ' ';
    }
  }
  for (char& c : value) {
    if (c == '<') {
      c = '{';
    } else if (c == '>') {
      c = '}';
    }
  }
  return value;
}

void RowLineBuilder::Begin() { line_ = "<" + element_ + ">"; }

void RowLineBuilder::AddColumn(const std::string& columnName, const std::string& value) {
  line_ += "<" + columnName + ">";
  line_ += ReportValueText(columnName, value);
  line_ += "</" + columnName + ">";
}

const std::string& RowLineBuilder::End() {
  line_ += "</" + element_ + ">\r\n";
  return line_;
}
