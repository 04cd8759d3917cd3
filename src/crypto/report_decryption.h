#pragma once
// Turning an encrypted report back into its text, for support tools and the
// server side. The report cycle pads only a short last chunk, so a cipher
// text of whole 1000-byte chunks may or may not end in padding (a 999-byte
// and a 1000-byte report both give 1000 bytes); the closing "</File>" that
// every report has tells the two apart.
#include <string>

// True when the text is a report in the clear: it starts with "<File>".
bool IsPlainReport(const std::string& content);

// False with a message for a person in *error when the cipher text is not a
// report encrypted under the report key (empty, wrong length, bad padding, or
// text that does not end with "</File>").
bool DecryptReport(const std::string& cipherText, std::string* plainText, std::string* error);
