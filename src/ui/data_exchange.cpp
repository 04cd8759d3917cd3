/*
 * Parses and checks the text of dialog controls. Bad input goes through Refuse, which shows a
 * warning box, puts the focus back on the control and returns false so the caller can stop. The
 * number parsers trim blanks and a sign, then ParseDigits builds the magnitude under a limit. The
 * Read functions wrap the parsers and the length check with that refusal, and CheckRange refuses
 * with a message filled in from the %1 and %2 markers.
 */
#include "ui/data_exchange.h"

#include <limits>

#include "common/strformat.h"
#include "ui/dialog_controls.h"
#include "ui/message_box.h"

const char kMsgEnterInteger[] = "Please enter an integer.";
const char kMsgEnterPositiveInteger[] = "Please enter a positive integer.";
const char kMsgEnterIntegerBetween[] = "Please enter an integer between %1 and %2.";

namespace {

// Only spaces and tabs are trimmed, so text holding a line break fails to parse.
bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view TrimBlanks(std::string_view text) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  return text;
}

// Magnitude of a run of decimal digits, or nothing when the text holds
// anything else or the value passes the limit.
std::optional<uint64_t> ParseDigits(std::string_view digits, uint64_t limit) {
  if (digits.empty()) return std::nullopt;
  uint64_t value = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<uint64_t>(c - '0');
    // Checking after every digit keeps value at most limit * 10 + 9, which cannot overflow 64 bits
    // for the 32-bit limits used here.
    if (value > limit) return std::nullopt;
  }
  return value;
}

std::string ReplaceFirst(std::string text, std::string_view marker, const std::string& insert) {
  size_t at = text.find(marker);
  if (at != std::string::npos) text.replace(at, marker.size(), insert);
  return text;
}

bool Refuse(DialogControls& controls, int controlId, const std::string& message) {
  ShowMessageBox(message, MessageButtons::kOk, MessageIcon::kWarning);
  controls.Focus(controlId);
  return false;
}

}  // namespace

std::optional<int32_t> ParseSignedNumber(std::string_view text) {
  text = TrimBlanks(text);
  bool negative = !text.empty() && text.front() == '-';
  // A lone sign leaves empty text, which ParseDigits refuses; "--5" fails on its second sign.
  if (!text.empty() && (text.front() == '-' || text.front() == '+')) text.remove_prefix(1);
  // The negative limit is 2^31, so "-2147483648" parses while "2147483648" does not.
  uint64_t limit = negative ? uint64_t{1} << 31 : std::numeric_limits<int32_t>::max();
  std::optional<uint64_t> magnitude = ParseDigits(text, limit);
  if (!magnitude) return std::nullopt;
  // Negating in 64 bits keeps -2^31 exact before it narrows to int32_t.
  int64_t value = negative ? -static_cast<int64_t>(*magnitude) : static_cast<int64_t>(*magnitude);
  return static_cast<int32_t>(value);
}

std::optional<uint32_t> ParseUnsignedNumber(std::string_view text) {
  text = TrimBlanks(text);
  // A minus sign is not stripped, so "-1" reaches ParseDigits and is refused there.
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  std::optional<uint64_t> value = ParseDigits(text, std::numeric_limits<uint32_t>::max());
  if (!value) return std::nullopt;
  return static_cast<uint32_t>(*value);
}

std::string RangeMessage(int64_t minimum, int64_t maximum) {
  // Each marker is replaced once. For 5 and 3600 the result is "Please enter an integer between 5
  // and 3600."
  std::string text = ReplaceFirst(kMsgEnterIntegerBetween, "%1", std::to_string(minimum));
  return ReplaceFirst(text, "%2", std::to_string(maximum));
}

std::string TooLongMessage(std::string_view fieldName) {
  // "%.*s" prints the view by its length, because a string_view need not end in a terminator.
  return StrFormat("%.*s is too long: it may hold at most %zu bytes. Please enter a shorter value.",
                   static_cast<int>(fieldName.size()), fieldName.data(), kMaxStoredTextBytes);
}

bool ReadStoredText(DialogControls& controls, int controlId, std::string_view fieldName,
                    std::string& value) {
  std::string text = controls.GetText(controlId);
  // The limit counts bytes, not characters. On refusal, value keeps what it had.
  if (text.size() > kMaxStoredTextBytes) return Refuse(controls, controlId, TooLongMessage(fieldName));
  value = std::move(text);
  return true;
}

bool ReadSignedNumber(DialogControls& controls, int controlId, int32_t& value) {
  std::optional<int32_t> number = ParseSignedNumber(controls.GetText(controlId));
  // value is written only when the text parsed.
  if (!number) return Refuse(controls, controlId, kMsgEnterInteger);
  value = *number;
  return true;
}

bool ReadUnsignedNumber(DialogControls& controls, int controlId, uint32_t& value) {
  std::optional<uint32_t> number = ParseUnsignedNumber(controls.GetText(controlId));
  if (!number) return Refuse(controls, controlId, kMsgEnterPositiveInteger);
  value = *number;
  return true;
}

bool CheckRange(DialogControls& controls, int controlId, int64_t value, int64_t minimum,
                int64_t maximum) {
  // Both bounds are inclusive.
  if (value >= minimum && value <= maximum) return true;
  return Refuse(controls, controlId, RangeMessage(minimum, maximum));
}
