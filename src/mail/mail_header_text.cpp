/*
 * Builds header text from user values: line breaks become blanks, quoted strings get backslash
 * escapes, and entries in an address list are joined with folding between them.
 */
#include "mail/mail_header_text.h"

std::string SingleLine(const std::string& text) {
  std::string line = text;
  for (char& c : line) {
    if (c == '\r' || c == '\n') c = ' ';
  }
  return line;
}

std::string QuotedString(const std::string& text) {
  std::string quoted = "\"";
  for (char c : SingleLine(text)) {
    if (c == '"' || c == '\\') quoted.push_back('\\');
    quoted.push_back(c);
  }
  quoted.push_back('"');
  return quoted;
}

std::string FormatAddressList(const std::vector<CMailAddress>& addresses) {
  std::string value;
  for (const CMailAddress& address : addresses) {
    // The CR LF followed by a tab folds the field, so each further address starts on a
    // continuation line.
    if (!value.empty()) value += ",\r\n\t";
    if (!address.displayName.empty()) value += QuotedString(address.displayName) + " ";
    value += "<" + SingleLine(address.address) + ">";
  }
  return value;
}
