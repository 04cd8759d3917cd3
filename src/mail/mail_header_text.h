#pragma once
// Pieces of header text. Values that come from users are kept on one line
// and quoted strings are escaped, so no input can add or break a field.
#include <string>
#include <vector>

#include "mail/mail_address.h"

// The text with every CR and LF replaced by a blank.
std::string SingleLine(const std::string& text);
// The text between double quotes, with '"' and '\' escaped by a backslash.
std::string QuotedString(const std::string& text);
// '"Name" <address>' (the name part only when there is one) for each
// address, joined by ",\r\n\t".
std::string FormatAddressList(const std::vector<CMailAddress>& addresses);
