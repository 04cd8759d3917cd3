#pragma once
// Moving values between a dialog's controls and its members, with the
// checks that keep a refused value in the dialog: a message box, the focus
// back on the control, and a false result.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

class DialogControls;

// Registry texts are read with 260-byte buffers, so a stored text keeps at
// most 259 bytes.
constexpr size_t kMaxStoredTextBytes = 259;

extern const char kMsgEnterInteger[];          // not a number
extern const char kMsgEnterPositiveInteger[];  // not an unsigned number
extern const char kMsgEnterIntegerBetween[];   // out of range, %1 and %2

// Whole-text numbers: blanks around, an optional sign, decimal digits, and
// nothing that does not fit 32 bits.
std::optional<int32_t> ParseSignedNumber(std::string_view text);
std::optional<uint32_t> ParseUnsignedNumber(std::string_view text);
std::string RangeMessage(int64_t minimum, int64_t maximum);
std::string TooLongMessage(std::string_view fieldName);

// Each returns false after telling the user and focusing the control.
bool ReadStoredText(DialogControls& controls, int controlId, std::string_view fieldName,
                    std::string& value);
bool ReadSignedNumber(DialogControls& controls, int controlId, int32_t& value);
bool ReadUnsignedNumber(DialogControls& controls, int controlId, uint32_t& value);
bool CheckRange(DialogControls& controls, int controlId, int64_t value, int64_t minimum,
                int64_t maximum);
