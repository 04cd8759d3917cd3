#pragma once
// printf-style formatting into byte strings: the one way report text, SQL and
// log messages are built.
#include <cstdarg>
#include <string>

std::string StrFormat(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string StrFormatV(const char* format, va_list args);
// Formats onto the end of out, once when the text fits the room out already
// has, so a string kept between calls formats without allocating.
void StrAppendFormatV(std::string* out, const char* format, va_list args);
