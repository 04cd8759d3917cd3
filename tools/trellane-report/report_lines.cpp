#include "report_lines.h"

namespace {

constexpr char kLineBreak[] = "\r\n";

// Length of the element "<TAG>...</TAG>" starting at pos, or 0 when the text
// there is not one.
size_t ElementLength(const std::string& line, size_t pos) {
  if (line[pos] != '<') return 0;
  const size_t tagEnd = line.find('>', pos + 1);
  if (tagEnd == std::string::npos || tagEnd == pos + 1 || line[pos + 1] == '/') return 0;
  const std::string closing = "</" + line.substr(pos + 1, tagEnd - pos - 1) + ">";
  const size_t closingAt = line.find(closing, tagEnd + 1);
  if (closingAt == std::string::npos) return 0;
  return closingAt + closing.size() - pos;
}

// The header elements, camera and status elements run together on one line;
// anything that is not a whole element goes out unchanged.
void AppendElements(const std::string& line, std::vector<std::string>* lines) {
  size_t pos = 0;
  while (pos < line.size()) {
    const size_t length = ElementLength(line, pos);
    if (length == 0) {
      lines->push_back(line.substr(pos));
      return;
    }
    lines->push_back(line.substr(pos, length));
    pos += length;
  }
}

}  // namespace

std::vector<std::string> ReportLines(const std::string& report) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start <= report.size()) {
    size_t end = report.find(kLineBreak, start);
    if (end == std::string::npos) end = report.size();
    AppendElements(report.substr(start, end - start), &lines);
    start = end + sizeof(kLineBreak) - 1;
  }
  return lines;
}
