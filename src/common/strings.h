#pragma once
// Byte-string helpers with the system's rules: names compare without regard
// to ASCII letter case.
#include <cstdint>
#include <string>
#include <string_view>

std::string ToLowerAscii(std::string_view text);
bool EqualsNoCase(std::string_view a, std::string_view b);
// True when the text holds a CR or LF, which would end a protocol line early.
bool HasLineBreak(std::string_view text);
// A TCP port number, 1 to 65535, written as plain decimal digits.
bool ParsePortNumber(std::string_view digits, uint16_t* port);
// Replaces every "%1" in a resource text by the insert.
std::string ReplaceInsert(std::string_view text, std::string_view insert);
