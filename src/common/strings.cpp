/*
 * ASCII-only case folding and comparison, "%1" substitution, CR/LF detection and port parsing on
 * byte strings. Bytes outside A to Z pass through unchanged, so UTF-8 text is neither folded nor
 * split.
 */
#include "common/strings.h"

namespace {
char LowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }
}  // namespace

std::string ToLowerAscii(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) c = LowerAscii(c);
  return lower;
}

bool EqualsNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (LowerAscii(a[i]) != LowerAscii(b[i])) return false;
  }
  return true;
}

std::string ReplaceInsert(std::string_view text, std::string_view insert) {
  std::string result;
  for (size_t i = 0; i < text.size(); ++i) {
    // A "%" at the end, or one followed by anything but "1", is copied as it stands. For example,
    // "%12" with insert "x" gives "x2".
    if (text[i] == '%' && i + 1 < text.size() && text[i + 1] == '1') {
      result.append(insert);
      ++i;
    } else {
      result.push_back(text[i]);
    }
  }
  return result;
}

bool HasLineBreak(std::string_view text) { return text.find_first_of("\r\n") != std::string_view::npos; }

bool ParsePortNumber(std::string_view digits, uint16_t* port) {
  // At most five digits keeps value within 99999, so it cannot overflow. "0" and "65536" fail the
  // range check below.
  if (digits.empty() || digits.size() > 5) return false;
  uint32_t value = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + static_cast<uint32_t>(c - '0');
  }
  if (value < 1 || value > 65535) return false;
  *port = static_cast<uint16_t>(value);
  return true;
}
