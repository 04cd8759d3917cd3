/*
 * Formats printf-style text into std::string. StrFormat and StrFormatV both go through
 * StrAppendFormatV, which writes into the string's spare capacity first and formats a second time
 * only when the text did not fit.
 */
#include "common/strformat.h"

#include <algorithm>
#include <cstdio>

namespace {
constexpr size_t kFirstTryBytes = 256;
}

void StrAppendFormatV(std::string* out, const char* format, va_list args) {
  const size_t start = out->size();
  // The room is the spare capacity, but never less than 256 bytes; for an empty new string this
  // gives 256.
  const size_t room = std::max(out->capacity() - start, kFirstTryBytes);
  out->resize(start + room);
  va_list attempt;
  va_copy(attempt, args);
  // The string's own terminator slot takes vsnprintf's closing zero.
  int needed = std::vsnprintf(out->data() + start, room + 1, format, attempt);
  va_end(attempt);
  // On a format error the string goes back to its old length, so nothing half-written stays.
  if (needed < 0) {
    out->resize(start);
    return;
  }
  const size_t length = static_cast<size_t>(needed);
  out->resize(start + length);
  // The first try used a copy, so args is still unread here. The second call has exactly length
  // bytes plus the terminator slot.
  if (length > room) std::vsnprintf(out->data() + start, length + 1, format, args);
}

std::string StrFormatV(const char* format, va_list args) {
  std::string text;
  StrAppendFormatV(&text, format, args);
  return text;
}

std::string StrFormat(const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::string text = StrFormatV(format, args);
  va_end(args);
  return text;
}
