// The content encoders, checked by decoding what they wrote: base64 gives
// back every byte, quoted-printable and the encoding chosen for the bytes
// give back the text with its line ends written as CR LF.
#include <cctype>

#include "fuzz_check.h"
#include "mail/base64_codec.h"
#include "mail/transfer_encoding.h"

namespace {

std::string UndoDotStuffing(const std::string& text) {
  std::string plain;
  for (size_t i = 0; i < text.size(); ++i) {
    const bool lineStart = i == 0 || (i >= 2 && text[i - 2] == '\r' && text[i - 1] == '\n');
    if (lineStart && text[i] == '.') {
      FUZZ_CHECK(i + 1 < text.size() && text[i + 1] == '.');
      ++i;
    }
    plain.push_back(text[i]);
  }
  return plain;
}

int HexValue(char c) { return std::isdigit(static_cast<unsigned char>(c)) ? c - '0' : c - 'A' + 10; }

std::string DecodeQuotedPrintable(const std::string& text) {
  std::string plain;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '=') {
      plain.push_back(text[i]);
    } else if (text.compare(i, 3, "=\r\n") == 0) {
      i += 2;
    } else {
      FUZZ_CHECK(i + 2 < text.size() && std::isxdigit(static_cast<unsigned char>(text[i + 1])) &&
                 std::isxdigit(static_cast<unsigned char>(text[i + 2])));
      plain.push_back(static_cast<char>(HexValue(text[i + 1]) * 16 + HexValue(text[i + 2])));
      i += 2;
    }
  }
  return plain;
}

// CR, LF and CR LF each end a line; on the wire every line end is CR LF.
std::string WithCrLf(const std::string& text) {
  std::string result;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' || text[i] == '\n') {
      result += "\r\n";
      if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    } else {
      result.push_back(text[i]);
    }
  }
  return result;
}

void CheckLineLengths(const std::string& encoded) {
  size_t start = 0;
  for (size_t end; (end = encoded.find("\r\n", start)) != std::string::npos; start = end + 2) {
    FUZZ_CHECK(end - start <= 998);
  }
}

std::string Encode(int encoding, const std::string& input, std::string* name) {
  std::string content;
  EncodeContent(encoding, content, *name, input.data(), input.size());
  CheckLineLengths(content);
  return UndoDotStuffing(content);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string input = InputText(data, size);
  std::string name;

  CBase64Codec codec;
  FUZZ_CHECK(codec.Decode(Encode(kEncodingBase64, input, &name)) == input);
  FUZZ_CHECK(name == "base64");

  FUZZ_CHECK(DecodeQuotedPrintable(Encode(kEncodingQuotedPrintable, input, &name)) == WithCrLf(input));

  const std::string chosen = Encode(kEncodingAutomatic, input, &name);
  if (name == "base64") {
    FUZZ_CHECK(codec.Decode(chosen) == input);
  } else if (name == "quoted-printable") {
    FUZZ_CHECK(DecodeQuotedPrintable(chosen) == WithCrLf(input));
  } else {
    FUZZ_CHECK(chosen == WithCrLf(input));
  }
  return 0;
}
