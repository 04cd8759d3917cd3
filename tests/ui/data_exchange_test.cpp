/*
 * Checks the text-to-number parsers and the control-reading helpers that dialogs use. The parsers
 * return an empty optional on any refused text. The Read and Check helpers instead show a message
 * box, move focus to the offending control and leave the output variable unchanged. Memory
 * controls and recorded message boxes stand in for the screen and the person, so messages can be
 * compared word for word.
 */
#include "ui/data_exchange.h"

#include <gtest/gtest.h>

#include "memory_controls.h"
#include "recorded_message_boxes.h"

namespace {

// value is only compared when the text is valid.
struct NumberCase {
  const char* text;
  bool valid;
  long long value;
};

TEST(DataExchange, SignedNumbers) {
  // Surrounding blanks are accepted, but inner blanks, hex prefixes, fractions and a lone sign are
  // not. The range is exactly that of a 32-bit signed int, so 2147483648 is refused while
  // -2147483648 is accepted.
  const NumberCase cases[] = {
      {"15", true, 15},          {" 1800\t", true, 1800},     {"-5", true, -5},
      {"+7", true, 7},           {"2147483647", true, 2147483647LL},
      {"-2147483648", true, -2147483648LL},
      {"2147483648", false, 0},  {"", false, 0},            {"  ", false, 0},
      {"abc", false, 0},         {"12a", false, 0},         {"1 2", false, 0},
      {"-", false, 0},           {"0x10", false, 0},        {"1.5", false, 0},
  };
  for (const NumberCase& c : cases) {
    auto parsed = ParseSignedNumber(c.text);
    EXPECT_EQ(parsed.has_value(), c.valid) << '"' << c.text << '"';
    if (parsed && c.valid) {
      EXPECT_EQ(*parsed, c.value) << c.text;
    }
  }
}

TEST(DataExchange, UnsignedNumbers) {
  // A minus sign is refused even in -0, and 4294967295, the largest 32-bit unsigned value, is the
  // largest accepted.
  const NumberCase cases[] = {
      {"10", true, 10},           {"100000", true, 100000},   {" 4294967295 ", true, 4294967295LL},
      {"-5", false, 0},           {"-0", false, 0},           {"4294967296", false, 0},
      {"", false, 0},             {"ten", false, 0},
  };
  for (const NumberCase& c : cases) {
    auto parsed = ParseUnsignedNumber(c.text);
    EXPECT_EQ(parsed.has_value(), c.valid) << '"' << c.text << '"';
    if (parsed && c.valid) {
      EXPECT_EQ(*parsed, static_cast<uint32_t>(c.value)) << c.text;
    }
  }
}

// Each refusal appends one box, in call order. CheckRange fails for 1801 against 15..1800 and
// passes for 1800, so exactly three messages are recorded.
TEST(DataExchange, RefusalsTellTheUserAndFocusTheControl) {
  RecordedMessageBoxes boxes;
  MemoryControls controls;
  controls.texts[7] = "x";
  int32_t number = 42;
  EXPECT_FALSE(ReadSignedNumber(controls, 7, number));
  // A refused read leaves the previous value in place.
  EXPECT_EQ(number, 42);
  EXPECT_EQ(controls.focused, 7);
  controls.texts[8] = "-5";
  uint32_t size = 3;
  EXPECT_FALSE(ReadUnsignedNumber(controls, 8, size));
  EXPECT_EQ(controls.focused, 8);
  EXPECT_FALSE(CheckRange(controls, 9, 1801, 15, 1800));
  EXPECT_TRUE(CheckRange(controls, 9, 1800, 15, 1800));
  EXPECT_EQ(boxes.Texts(), (std::vector<std::string>{"Please enter an integer.", "Please enter a positive integer.",
                                                     "Please enter an integer between 15 and 1800."}));
}

// 259 bytes are kept and 260 refused. The refusal leaves the earlier 259-byte value, focuses the
// control and names the field in the message.
TEST(DataExchange, StoredTextsKeepAtMost259Bytes) {
  RecordedMessageBoxes boxes;
  MemoryControls controls;
  std::string value;
  controls.texts[1] = std::string(259, 's');
  EXPECT_TRUE(ReadStoredText(controls, 1, "Site Name", value));
  EXPECT_EQ(value.size(), 259u);
  controls.texts[1] = std::string(260, 's');
  EXPECT_FALSE(ReadStoredText(controls, 1, "Site Name", value));
  EXPECT_EQ(value.size(), 259u);
  EXPECT_EQ(controls.focused, 1);
  ASSERT_EQ(boxes.shown.size(), 1u);
  EXPECT_EQ(boxes.shown[0].text,
            "Site Name is too long: it may hold at most 259 bytes. Please enter a shorter value.");
}

}  // namespace
