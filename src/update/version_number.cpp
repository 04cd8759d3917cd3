/*
 * Parses dotted version texts into four ints and orders them. ScanVersionText walks the text with
 * one cursor, lets ScanInteger read each part, and requires a dot before every part after the
 * first. IsNewerVersion compares the resulting arrays.
 */
#include "update/version_number.h"

#include <cctype>
#include <climits>

namespace {

bool IsBlank(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// One "%d": leading blanks, an optional sign, at least one digit. A number
// too large for an int is held at the int's limit instead of wrapping.
bool ScanInteger(const std::string& text, size_t* at, int* value) {
  size_t i = *at;
  while (i < text.size() && IsBlank(text[i])) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  if (i >= text.size() || !IsDigit(text[i])) return false;
  long long magnitude = 0;
  for (; i < text.size() && IsDigit(text[i]); ++i) {
    // Once the magnitude passes INT_MAX, further digits are consumed but not added, so the long
    // long cannot overflow; the clamp below then gives INT_MAX or INT_MIN.
    if (magnitude <= INT_MAX) magnitude = magnitude * 10 + (text[i] - '0');
  }
  if (negative) {
    *value = magnitude > INT_MAX ? INT_MIN : static_cast<int>(-magnitude);
  } else {
    *value = magnitude > INT_MAX ? INT_MAX : static_cast<int>(magnitude);
  }
  *at = i;
  return true;
}

}  // namespace

VersionNumber ScanVersionText(const std::string& text) {
  VersionNumber version{0, 0, 0, 0};
  size_t at = 0;
  for (size_t part = 0; part < version.size(); ++part) {
    if (part > 0) {
      // For "1.2x", the third part finds 'x' where a dot should be, so the result is 1.2.0.0.
      if (at >= text.size() || text[at] != '.') break;
      ++at;
    }
    if (!ScanInteger(text, &at, &version[part])) break;
  }
  return version;
}

bool IsNewerVersion(const VersionNumber& candidate, const VersionNumber& current) {
  for (size_t part = 0; part < candidate.size(); ++part) {
    if (candidate[part] != current[part]) return candidate[part] > current[part];
  }
  return false;
}
