/*
 * Encodes bytes as base64 text and decodes such text back into bytes. Each result is written into
 * a buffer that the codec owns and reuses, so a returned view holds only until the next call.
 * Encode turns every 3 input bytes into 4 alphabet characters and pads the last group with '='.
 * Decode first drops white space, then reads 4 characters at a time through the reverse table.
 */
#include "mail/base64_codec.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>

namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Six-bit value of each 7-bit character; '=' and everything outside the
// alphabet give zero bits.
constexpr std::array<uint8_t, 128> MakeReverseAlphabet() {
  std::array<uint8_t, 128> reverse{};
  for (uint8_t value = 0; value < 64; ++value) {
    reverse[static_cast<uint8_t>(kAlphabet[value])] = value;
  }
  return reverse;
}
constexpr std::array<uint8_t, 128> kReverseAlphabet = MakeReverseAlphabet();

bool IsWhiteSpace(unsigned char c) { return (c >= 0x07 && c <= 0x0D) || c == ' '; }

// A byte with its high bit set decodes like the same byte without it.
uint8_t SixBits(unsigned char c) { return kReverseAlphabet[c & 0x7F]; }

}  // namespace

void CBase64Codec::Reserve(std::vector<char>& buffer, size_t& length, size_t needed) {
  // The buffer always keeps one byte beyond needed for the trailing zero, and it never shrinks:
  // needed 5000 gives (5000 / 4096 + 1) * 4096 = 8192 bytes.
  if (buffer.size() < needed + 1) buffer.resize((needed / 4096 + 1) * 4096);
  std::fill(buffer.begin(), buffer.end(), '\0');
  length = 0;
}

std::string_view CBase64Codec::Encode(const void* data, size_t length) {
  // Base64 output is 4 characters for every 3 bytes, rounded up, and 2 * length + 4 always covers
  // that: length 0 reserves 4 and writes 0, and length 1 reserves 6 and writes 4.
  Reserve(text_, textLength_, 2 * length + 4);
  const auto* bytes = static_cast<const unsigned char*>(data);
  char* out = text_.data();
  size_t i = 0;
  for (; i + 3 <= length; i += 3) {
    uint32_t group = (bytes[i] << 16) | (bytes[i + 1] << 8) | bytes[i + 2];
    *out++ = kAlphabet[(group >> 18) & 0x3F];
    *out++ = kAlphabet[(group >> 12) & 0x3F];
    *out++ = kAlphabet[(group >> 6) & 0x3F];
    *out++ = kAlphabet[group & 0x3F];
  }
  // A trailing 1 or 2 bytes still make a full group of 4 characters: 1 byte gives 2 characters and
  // "==", and 2 bytes give 3 characters and "=".
  if (size_t rest = length - i; rest > 0) {
    uint32_t group = bytes[i] << 16;
    if (rest == 2) group |= bytes[i + 1] << 8;
    *out++ = kAlphabet[(group >> 18) & 0x3F];
    *out++ = kAlphabet[(group >> 12) & 0x3F];
    *out++ = rest == 2 ? kAlphabet[(group >> 6) & 0x3F] : '=';
    *out++ = '=';
  }
  textLength_ = static_cast<size_t>(out - text_.data());
  return Encoded();
}

std::string_view CBase64Codec::Decode(std::string_view text) {
  std::string compact;
  compact.reserve(text.size());
  for (char c : text) {
    if (!IsWhiteSpace(static_cast<unsigned char>(c))) compact.push_back(c);
  }
  // Four characters give at most 3 bytes, so the compacted length is enough room for the result.
  Reserve(raw_, rawLength_, compact.size());
  char* out = raw_.data();
  for (size_t i = 0; i < compact.size(); i += 4) {
    size_t count = std::min<size_t>(4, compact.size() - i);
    uint32_t group = 0;
    size_t padding = 4 - count;
    for (size_t k = 0; k < 4; ++k) {
      // A group cut short at the end is filled with '=', which decodes as zero bits; 2 characters
      // out of 4 count as 2 padding and give 1 byte.
      unsigned char c = k < count ? static_cast<unsigned char>(compact[i + k]) : '=';
      if (k >= 2 && k < count && c == '=') ++padding;
      group = (group << 6) | SixBits(c);
    }
    // A group of four characters with n padding characters holds 3 - n
    // bytes; a lone character holds none.
    size_t bytes = padding >= 3 ? 0 : 3 - padding;
    const char decoded[3] = {static_cast<char>(group >> 16), static_cast<char>(group >> 8),
                             static_cast<char>(group)};
    std::memcpy(out, decoded, bytes);
    out += bytes;
  }
  rawLength_ = static_cast<size_t>(out - raw_.data());
  return Decoded();
}
