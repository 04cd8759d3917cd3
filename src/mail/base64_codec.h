#pragma once
// Base64 as RFC 2045 defines it, for the SMTP login's challenges and answers
// and for binary message parts.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

class CBase64Codec {
 public:
  CBase64Codec() = default;
  virtual ~CBase64Codec() = default;

  // The result stays valid until the next call on this object.
  std::string_view Encode(const void* data, size_t length);
  std::string_view Encode(std::string_view text) { return Encode(text.data(), text.size()); }
  // White space in the text is skipped; characters outside the alphabet are
  // not validated and decode as zero bits.
  std::string_view Decode(std::string_view text);

  std::string_view Encoded() const { return std::string_view(text_.data(), textLength_); }
  std::string_view Decoded() const { return std::string_view(raw_.data(), rawLength_); }

 private:
  // Buffers grow in 4096-byte steps and are reused from call to call; each
  // reserve zero-fills, so every result is followed by a zero byte.
  static void Reserve(std::vector<char>& buffer, size_t& length, size_t needed);

  std::vector<char> raw_;
  size_t rawLength_ = 0;
  std::vector<char> text_;
  size_t textLength_ = 0;
};
