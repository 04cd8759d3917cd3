/*
 * Checks how mail content is given a transfer encoding. ChooseEncoding picks 7bit, 8bit,
 * quoted-printable or base64 from the share of printable bytes, the line lengths and the byte
 * range. WrapLines, EncodeQuotedPrintable and MaskTo7Bit each rewrite text into an output they
 * overwrite. EncodeContent applies the chosen or given encoding, names it and doubles periods that
 * open a line. Fed in pieces of any size, the streaming ContentEncoder and EncodingChooser must
 * give exactly what EncodeContent and ChooseEncoding give for the whole, and the last test reads
 * the timing line EncodeContent writes to standard error when a debug variable is set.
 */
#include "mail/transfer_encoding.h"

#include "mail/content_encoder.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::string Repeat(char c, size_t count) { return std::string(count, c); }

// count bytes of which percent are printable letters in short lines and the
// rest the filler.
std::string Mixed(size_t count, size_t percent, char filler) {
  std::string bytes(count, 'a');
  // Lines stay short so that no case is decided by line length: a CR LF replaces the two bytes at
  // each multiple of 40 that still has room before the end, so Mixed(100, ...) puts them at 40 and
  // 80.
  for (size_t i = 40; i + 2 < count; i += 40) bytes.replace(i, 2, "\r\n");
  // The filler runs from count * percent / 100 to the end: Mixed(100, 89, ...) overwrites bytes 89
  // to 99, eleven of them, and leaves both CR LF pairs among the first 89.
  for (size_t i = count * percent / 100; i < count; ++i) bytes[i] = filler;
  return bytes;
}

struct ChoiceCase {
  const char* name;
  std::string content;
  TransferEncoding expected;
};

TEST(ChooseEncoding, FollowsPrintableShareLineLengthAndByteRange) {
  // The cases bracket each boundary. 89 printable bytes in 100 give base64, while 90 allow 8bit
  // even when the rest are high bytes. A zero byte forces base64. A line of 77 characters forces
  // quoted-printable even where high bytes would otherwise give 8bit, whether it ends in CR LF, a
  // lone CR, a lone LF or the end of the text, while a line of 76 stays 7bit.
  const ChoiceCase cases[] = {
      {"empty", "", kEncoding7Bit},
      {"plain text", "Hello, world.\r\n", kEncoding7Bit},
      {"89 percent printable", Mixed(100, 89, '\x01'), kEncodingBase64},
      {"90 percent printable", Mixed(100, 90, '\x01'), kEncoding8Bit},
      {"90 percent printable, high bytes", Mixed(100, 90, '\xE9'), kEncoding8Bit},
      // A zero byte can travel only in base64.
      {"90 percent printable with a zero", Mixed(100, 90, '\0'), kEncodingBase64},
      // Every line longer than the wrapper's 76 would arrive cut in two.
      {"first line of 76", Repeat('a', 76) + "\r\nshort\r\n", kEncoding7Bit},
      {"first line of 77", Repeat('a', 77) + "\r\nshort\r\n", kEncodingQuotedPrintable},
      {"CR-ended line of 77", Repeat('a', 77) + "\rshort", kEncodingQuotedPrintable},
      {"later line of 76", "x\r\n" + Repeat('a', 76) + "\r\n", kEncoding7Bit},
      {"later line of 77", "x\r\n" + Repeat('a', 77) + "\r\n", kEncodingQuotedPrintable},
      {"last line of 76 without a line end", "x\r\n" + Repeat('a', 76), kEncoding7Bit},
      {"77 characters without a line end", Repeat('x', 77), kEncodingQuotedPrintable},
      {"long last line, high bytes", "x\r\n\xE9" + Repeat('a', 200), kEncodingQuotedPrintable},
      {"LF-ended line of 76", Repeat('a', 76) + "\nshort\n", kEncoding7Bit},
      {"LF-ended line of 77", Repeat('a', 77) + "\nshort\n", kEncodingQuotedPrintable},
  };
  for (const ChoiceCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ChooseEncoding(c.content.data(), c.content.size()), c.expected);
  }
}

struct TextCase {
  const char* name;
  std::string input;
  std::string expected;
};

TEST(WrapLines, CutsAfterTheLastBreakCharacterWithinTheWidth) {
  const std::string word76 = Repeat('w', 76);
  // The width is 76. A break character (blank, hyphen or comma) stays at the end of the piece it
  // closes, and the cut follows it. A run with no break inside the width is cut after exactly 76,
  // so the blank after a 76-letter word opens the next line. Lone CR and lone LF both come out as
  // CR LF, and each input line is wrapped on its own, so 80 letters give 76 and then 4.
  const TextCase cases[] = {
      {"empty", "", ""},
      {"short line kept", "one two\r\nthree", "one two\r\nthree"},
      {"exactly the width", Repeat('a', 76), Repeat('a', 76)},
      {"80 characters cut at the last blank",
       Repeat('a', 70) + " bbbbbbbbb", Repeat('a', 70) + " \r\nbbbbbbbbb"},
      {"break characters stay at the end of the piece",
       Repeat('a', 60) + "-" + Repeat('b', 10) + "," + Repeat('c', 10),
       Repeat('a', 60) + "-" + Repeat('b', 10) + ",\r\n" + Repeat('c', 10)},
      {"word longer than the width cut after exactly 76", word76 + " more",
       word76 + "\r\n more"},
      {"lone CR becomes CR LF", "a\rb", "a\r\nb"},
      {"lone LF becomes CR LF", "a\nb\n", "a\r\nb\r\n"},
      {"each line wrapped on its own", Repeat('a', 80) + "\r\n" + Repeat('b', 80),
       Repeat('a', 76) + "\r\n" + "aaaa\r\n" + Repeat('b', 76) + "\r\nbbbb"},
  };
  for (const TextCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Starting from a non-empty output shows that WrapLines replaces the output rather than
    // appending to it.
    std::string output = "stale";
    WrapLines(output, c.input, 76);
    EXPECT_EQ(output, c.expected);
  }
}

TEST(EncodeQuotedPrintable, EscapesAndSoftBreaksByTheRules) {
  const std::string letters100 = Repeat('a', 100);
  // A line holds at most 75 characters plus the soft-break '=', so 100 letters split into 75 and
  // 25, while 76 letters with nothing after them need no soft break. An escape is never split: at
  // index 72, =3D plus the '=' make exactly 76, so the escape stays; at 73 they would make 77, so
  // the break comes first. Blanks and tabs are escaped only before a line end or at the end of the
  // text.
  const TextCase cases[] = {
      {"empty", "", ""},
      {"equals sign", "a=b", "a=3Db"},
      {"trailing blank", "line \r\nnext", "line=20\r\nnext"},
      {"trailing tab at the end of the text", "tab\t", "tab=09"},
      {"inner blanks and tabs stay", "a b\tc", "a b\tc"},
      {"high, DEL and control bytes", "\xE9\x7F\x01\x1F", "=E9=7F=01=1F"},
      {"zero byte is escaped, not a terminator", std::string("a\0b", 3), "a=00b"},
      {"line ends", "a\r\nb\rc\nd", "a\r\nb\r\nc\r\nd"},
      {"empty lines", "\r\n\r\n", "\r\n\r\n"},
      {"100 letters", letters100, Repeat('a', 75) + "=\r\n" + Repeat('a', 25)},
      {"76 letters fit", Repeat('a', 76), Repeat('a', 76)},
      {"escape at index 74", Repeat('a', 74) + "=" + Repeat('b', 10),
       Repeat('a', 74) + "=\r\n=3D" + Repeat('b', 10)},
      {"escape at index 73", Repeat('a', 73) + "=" + Repeat('b', 10),
       Repeat('a', 73) + "=\r\n=3D" + Repeat('b', 10)},
      {"escape at index 72 stays whole", Repeat('a', 72) + "=" + Repeat('b', 10),
       Repeat('a', 72) + "=3D=\r\n" + Repeat('b', 10)},
      {"blank at the end of a full line", Repeat('a', 75) + " ",
       Repeat('a', 75) + "=\r\n=20"},
  };
  for (const TextCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::string output = "stale";
    EncodeQuotedPrintable(output, c.input);
    EXPECT_EQ(output, c.expected);
  }
}

TEST(MaskTo7Bit, ReplacesBytesFrom0x7FOn) {
  std::string output;
  // 0xE9 and 0x7F both become '?', while '~' at 0x7E is kept.
  MaskTo7Bit(output, "caf\xE9\x7F~");
  EXPECT_EQ(output, "caf??~");
}

struct ContentCase {
  const char* name;
  int encoding;
  std::string input;
  std::string expectedName;
  std::string expected;
};

TEST(EncodeContent, AppliesTheEncodingAndDoublesLeadingPeriods) {
  // Periods are doubled at the start of the content and after any line end, a lone LF counting
  // once it has become CR LF, but never inside a line. In quoted-printable, the encoded text still
  // gets its leading period doubled. Base64 of foobar is the standard Zm9vYmFy. An encoding number
  // outside the known values clears the content and leaves the name as it was.
  const ContentCase cases[] = {
      {"automatic 7bit", kEncodingAutomatic, "Hello\r\n", "7bit", "Hello\r\n"},
      {"period at the start and after CR LF", kEncodingAutomatic, ".a\r\n.b\r\nc.\r\n..d",
       "7bit", "..a\r\n..b\r\nc.\r\n...d"},
      {"period after a lone LF", kEncoding8Bit, "a\n.b", "8bit", "a\r\n..b"},
      {"7bit masks high bytes", kEncoding7Bit, "caf\xE9", "7bit", "caf?"},
      {"8bit keeps them", kEncoding8Bit, "caf\xE9", "8bit", "caf\xE9"},
      {"quoted-printable", kEncodingQuotedPrintable, ".x=1", "quoted-printable", "..x=3D1"},
      {"base64", kEncodingBase64, "foobar", "base64", "Zm9vYmFy"},
      {"unknown encoding", 7, "text", "unchanged", ""},
  };
  for (const ContentCase& c : cases) {
    SCOPED_TRACE(c.name);
    // EncodeContent rewrites content in place and sets name, so both start from values that the
    // result can be told apart from.
    std::string content = c.input;
    std::string name = "unchanged";
    EncodeContent(c.encoding, content, name);
    EXPECT_EQ(name, c.expectedName);
    EXPECT_EQ(content, c.expected);
  }
}

TEST(EncodeContent, SeventySevenLettersWithoutALineEndArriveUncut) {
  // 77 letters are one over the 76 limit, so the automatic choice is quoted-printable: 75 letters
  // plus the soft break fill the first line, and the last two letters follow.
  std::string content = Repeat('x', 77);
  std::string name;
  EncodeContent(kEncodingAutomatic, content, name);
  EXPECT_EQ(name, "quoted-printable");
  // A soft break, which the receiver removes; no line end of ours.
  EXPECT_EQ(content, Repeat('x', 75) + "=\r\nxx");
}

// Content fed in pieces of any size encodes as the whole does.
TEST(ContentEncoder, PiecesOfAnySizeGiveTheSameTextAsTheWhole) {
  std::string binary;
  // Byte i is the low eight bits of i * 13; since 13 is odd, the first 256 values already cover
  // every byte, zero included.
  for (int i = 0; i < 700; ++i) binary.push_back(static_cast<char>(i * 13));
  // The texts put piece boundaries at awkward places: a period after mixed line ends, a trailing
  // blank, an equals sign at column 75 followed by more escapes, a high byte before a tab and a
  // line end, and raw bytes.
  const std::string texts[] = {
      ".start\r\n" + Repeat('a', 200) + " tail \r\n.x\r\r\n\nend ",
      Repeat('w', 75) + "=" + Repeat('=', 10) + "\xE9\t\r\n" + Repeat('-', 90),
      binary,
  };
  for (const std::string& text : texts) {
    for (int encoding : {kEncoding7Bit, kEncoding8Bit, kEncodingQuotedPrintable, kEncodingBase64}) {
      std::string whole = text;
      std::string name;
      EncodeContent(encoding, whole, name);
      // Pieces of 1, 2 and 3 split CR LF pairs, escapes and base64 groups. Pieces of 56, 57 and 58
      // fall around the 57 input bytes that make one 76-character base64 line. 77 crosses the line
      // width, and 1000 takes each text in one piece.
      for (size_t piece : {1u, 2u, 3u, 56u, 57u, 58u, 77u, 1000u}) {
        SCOPED_TRACE(name + " in pieces of " + std::to_string(piece));
        std::string streamed;
        StringSink sink(streamed);
        ContentEncoder encoder(static_cast<TransferEncoding>(encoding), sink);
        EncodingChooser chooser;
        // substr clamps the last piece to what remains, so piece sizes that do not divide the text
        // still cover it exactly once.
        for (size_t at = 0; at < text.size(); at += piece) {
          ASSERT_TRUE(encoder.Add(std::string_view(text).substr(at, piece)));
          chooser.Add(std::string_view(text).substr(at, piece));
        }
        ASSERT_TRUE(encoder.Finish());
        // The streamed text is compared only after Finish, so anything the encoder holds back
        // until the end must be out by then.
        EXPECT_EQ(streamed, whole);
        EXPECT_EQ(chooser.Choice(), ChooseEncoding(text.data(), text.size()));
      }
    }
  }
}

TEST(EncodeContent, Base64OfRawBytesMakesLinesOf76WithoutPeriodsOrFinalLineEnd) {
  std::string bytes;
  // The byte for i = 0 is zero, which makes the automatic choice base64.
  for (int i = 0; i < 1000; ++i) bytes.push_back(static_cast<char>(i * 7));
  std::string content = "ignored";
  std::string name;
  // This overload encodes the given bytes and replaces the earlier text of content.
  EncodeContent(kEncodingAutomatic, content, name, bytes.data(), bytes.size());
  EXPECT_EQ(name, "base64");
  size_t start = 0;
  // Each CR LF must close a line of exactly 76 characters, and once the loop ends, start marks the
  // last line. 1000 bytes give 1336 base64 characters: 17 full lines of 76 and a last line of 44
  // with no CR LF after it.
  for (size_t end; (end = content.find("\r\n", start)) != std::string::npos; start = end + 2) {
    EXPECT_EQ(end - start, 76u);
  }
  EXPECT_GT(content.size() - start, 0u);
  EXPECT_LT(content.size() - start, 76u);
  // The base64 alphabet holds no period, so no period may appear even after the doubling step.
  EXPECT_EQ(content.find('.'), std::string::npos);
}

TEST(EncodeContent, NothingAfterAZeroByteIsLost) {
  // A zero byte sits between the two words; the length passed in, not a terminator, decides where
  // the input ends.
  const std::string bytes("before\0after", 12);
  // Only 8bit and quoted-printable are tried, since both carry the word after through as readable
  // text.
  for (int encoding : {kEncoding8Bit, kEncodingQuotedPrintable}) {
    std::string content;
    std::string name;
    EncodeContent(encoding, content, name, bytes.data(), bytes.size());
    EXPECT_NE(content.find("after"), std::string::npos) << name;
  }
}

}  // namespace

namespace {

TEST(EncodeContent, ReportsItsDurationOnTheDebugOutput) {
  // EncodeContent writes its timing line only while this variable is set.
  setenv("TRELLANE_DEBUG_OUTPUT", "1", 1);
  testing::internal::CaptureStderr();
  std::string content = "text";
  std::string name;
  EncodeContent(kEncodingAutomatic, content, name);
  const std::string output = testing::internal::GetCapturedStderr();
  // Removed so that tests running later print no timing line.
  unsetenv("TRELLANE_DEBUG_OUTPUT");
  // Matched by hand: gtest's regular expressions differ between platforms.
  size_t at = output.find("Encoding took ");
  ASSERT_NE(at, std::string::npos) << output;
  at += std::string("Encoding took ").size();
  // What follows the prefix must be one or more digits directly followed by ms; EXPECT_GT fails
  // when not one digit follows.
  size_t digits = output.find_first_not_of("0123456789", at);
  EXPECT_GT(digits, at) << output;
  EXPECT_EQ(output.compare(digits, 2, "ms"), 0) << output;
}

}  // namespace
