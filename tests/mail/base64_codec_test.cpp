/*
 * Checks CBase64Codec in four ways: against the standard test vectors, by a round trip over every
 * byte value, by lenient decoding of white space, high-bit bytes and short final groups, and by
 * checking that Encoded() and Decoded() each keep their last result while the other direction is
 * used.
 */
#include "mail/base64_codec.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct Vector {
  const char* raw;
  const char* text;
};

// RFC 4648, section 10.
constexpr Vector kVectors[] = {
    {"", ""},         {"f", "Zg=="},         {"fo", "Zm8="},         {"foo", "Zm9v"},
    {"foob", "Zm9vYg=="}, {"fooba", "Zm9vYmE="}, {"foobar", "Zm9vYmFy"},
    {"Username:", "VXNlcm5hbWU6"}, {"Password:", "UGFzc3dvcmQ6"},
};

TEST(Base64Codec, EncodesAndDecodesKnownVectors) {
  CBase64Codec codec;
  for (const Vector& v : kVectors) {
    SCOPED_TRACE(v.raw);
    EXPECT_EQ(codec.Encode(std::string(v.raw)), v.text);
    EXPECT_EQ(codec.Decode(v.text), v.raw);
  }
}

TEST(Base64Codec, RoundTripsEveryByteValueWithoutLineBreaks) {
  std::string all;
  for (int i = 0; i < 256; ++i) all.push_back(static_cast<char>(i));
  all += all + "x";  // 513 bytes: a final group of one byte
  CBase64Codec codec;
  const std::string text(codec.Encode(all.data(), all.size()));
  // Every started group of three bytes gives four characters, so n bytes round up to (n + 2) / 3
  // groups; for example, 4 bytes give 2 groups and 8 characters, with no line breaks added.
  EXPECT_EQ(text.size(), 4 * ((all.size() + 2) / 3));
  EXPECT_EQ(text.find_first_of("\r\n"), std::string::npos);
  EXPECT_EQ(codec.Decode(text), all);
}

TEST(Base64Codec, DecodeSkipsWhiteSpaceAndTreatsHighBitBytesAsTheirLowerHalf) {
  CBase64Codec codec;
  EXPECT_EQ(codec.Decode(" Zm9v\r\nYm\tFy \x0b"), "foobar");
  std::string highBit = "Zm9v";
  // 'Z' | 0x80 sets the top bit, and the decoder is expected to mask it off and still read 'Z'.
  highBit[0] = static_cast<char>('Z' | 0x80);
  EXPECT_EQ(codec.Decode(highBit), "foo");
  // A short final group decodes as far as it goes.
  EXPECT_EQ(codec.Decode("Zm9vYg"), "foob");
}

TEST(Base64Codec, ResultsStayValidUntilTheNextCallAndBuffersAreReused) {
  CBase64Codec codec;
  const std::string big(10000, 'a');
  codec.Encode(big);
  // Encoded() is copied into a separate string before Decode runs, so the decoder does not read
  // from the codec's own encode result.
  EXPECT_EQ(codec.Decode(std::string(codec.Encoded())), big);
  codec.Encode(std::string("fo"));
  EXPECT_EQ(codec.Encoded(), "Zm8=");
  EXPECT_EQ(codec.Decoded(), big);  // the raw side is untouched by Encode
}

}  // namespace
