#include "sources/source_report_lines.h"

#include "common/strings.h"

std::string PosSourceLine(const std::string& label) { return "<POSSOURCE>" + label + "</POSSOURCE>\r\n"; }

std::string AccessCtrlSourceLine(const std::string& label) {
  return "<ACCTRLSOURCE>" + label + "</ACCTRLSOURCE>\r\n";
}

namespace {

void AppendReportValue(std::string* line, const std::string& value, bool flattensLineBreaks) {
  const size_t start = line->size();
  line->append(value);
  for (auto c = line->begin() + static_cast<std::ptrdiff_t>(start); c != line->end(); ++c) {
    switch (*c) {
      case '<': *c = '{'; break;
      case '>': *c = '}'; break;
      case '\n':
      case '\t':
      case '\r':
        if (flattensLineBreaks) *c = ' ';
        break;
      default: break;
    }
  }
}

}  // namespace

RowLineBuilder::RowLineBuilder(const std::string& element, const std::vector<std::string>& columnNames)
    : open_("<" + element + ">"), close_("</" + element + ">\r\n") {
  columns_.reserve(columnNames.size());
  for (const std::string& name : columnNames) {
    columns_.push_back({"<" + name + ">", "</" + name + ">", EqualsNoCase(name, "fldSQL")});
  }
}

void RowLineBuilder::Begin(std::string* line) const { line->append(open_); }

void RowLineBuilder::AddColumn(std::string* line, size_t column, const std::string& value) const {
  const ColumnTags& tags = columns_[column];
  line->append(tags.open);
  AppendReportValue(line, value, tags.flattensLineBreaks);
  line->append(tags.close);
}

void RowLineBuilder::End(std::string* line) const { line->append(close_); }
