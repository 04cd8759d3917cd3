#include "sources/source_report_lines.h"

#include "common/strings.h"

std::string PosSourceLine(const std::string& label) { return "<POSSOURCE>" + label + "</POSSOURCE>\r\n"; }

std::string AccessCtrlSourceLine(const std::string& label) {
  return "<ACCTRLSOURCE>" + label + "</ACCTRLSOURCE>\r\n";
}

namespace {

// What each byte of a value becomes in the report, one table per kind of
// column, so a value is copied and changed in one pass without a branch.
struct ByteMap {
  char to[256];
};

constexpr ByteMap MakeByteMap(bool flattensLineBreaks) {
  ByteMap map{};
  for (int byte = 0; byte < 256; ++byte) map.to[byte] = static_cast<char>(byte);
  map.to[static_cast<unsigned char>('<')] = '{';
  map.to[static_cast<unsigned char>('>')] = '}';
  if (flattensLineBreaks) {
    map.to[static_cast<unsigned char>('\n')] = ' ';
    map.to[static_cast<unsigned char>('\t')] = ' ';
    map.to[static_cast<unsigned char>('\r')] = ' ';
  }
  return map;
}

constexpr ByteMap kValueBytes = MakeByteMap(false);
constexpr ByteMap kFlattenedValueBytes = MakeByteMap(true);

void AppendReportValue(std::string* line, std::string_view value, bool flattensLineBreaks) {
  const ByteMap& map = flattensLineBreaks ? kFlattenedValueBytes : kValueBytes;
  const size_t start = line->size();
  line->resize(start + value.size());
  char* out = line->data() + start;
  for (char byte : value) *out++ = map.to[static_cast<unsigned char>(byte)];
}

}  // namespace

RowLineBuilder::RowLineBuilder(const std::string& element, const std::vector<std::string>& columnNames) {
  // The tags between two values are joined into one text, so a column costs
  // one append of its value and one of the tags that follow it.
  std::string pending = "<" + element + ">";
  columns_.reserve(columnNames.size());
  for (const std::string& name : columnNames) {
    if (columns_.empty()) {
      begin_ = pending + "<" + name + ">";
    } else {
      columns_.back().tagsAfter = pending + "<" + name + ">";
    }
    columns_.push_back({"", EqualsNoCase(name, "fldSQL")});
    pending = "</" + name + ">";
  }
  const std::string close = "</" + element + ">\r\n";
  if (columns_.empty()) {
    begin_ = pending;
    end_ = close;
  } else {
    columns_.back().tagsAfter = pending + close;
  }
}

void RowLineBuilder::Begin(std::string* line) const { line->append(begin_); }

void RowLineBuilder::AddColumn(std::string* line, size_t column, std::string_view value) const {
  const ColumnTags& tags = columns_[column];
  AppendReportValue(line, value, tags.flattensLineBreaks);
  line->append(tags.tagsAfter);
}

void RowLineBuilder::End(std::string* line) const { line->append(end_); }
