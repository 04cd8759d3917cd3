#pragma once
// printf-style formatting into byte strings: the one way report text, SQL and
// log messages are built.
#include <cstdarg>
#include <string>

std::string StrFormat(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string StrFormatV(const char* format, va_list args);
