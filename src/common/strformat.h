#pragma once
// printf-style formatting into byte strings: the one way report text, SQL and
// log messages are built.
#include <cstdarg>
#include <cstdio>
#include <string>

// mingw's C++ library formats with its own C99 printf (%zu, %lld), which the
// compiler checks only under mingw's format name; plain printf there means
// the system's, which knows neither.
#ifdef __MINGW_PRINTF_FORMAT
#define TRELLANE_PRINTF_FORMAT __MINGW_PRINTF_FORMAT
#else
#define TRELLANE_PRINTF_FORMAT printf
#endif

std::string StrFormat(const char* format, ...) __attribute__((format(TRELLANE_PRINTF_FORMAT, 1, 2)));
std::string StrFormatV(const char* format, va_list args);
// Formats onto the end of out, once when the text fits the room out already
// has, so a string kept between calls formats without allocating.
void StrAppendFormatV(std::string* out, const char* format, va_list args);
