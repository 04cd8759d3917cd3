#include "mail/transfer_encoding.h"

#include <chrono>
#include <string_view>

#include "common/strformat.h"
#include "mail/base64_codec.h"
#include "platform/process.h"

namespace {

constexpr int kLineWidth = 76;
constexpr char kBreakCharacters[] = " -;.,?!";

bool IsPrintable(unsigned char c) {
  return (c >= 0x20 && c <= 0x7E) || c == '\t' || c == '\n' || c == '\r';
}

bool IsBreakCharacter(char c) {
  for (const char* b = kBreakCharacters; *b != '\0'; ++b) {
    if (*b == c) return true;
  }
  return false;
}

// Calls lineFound(text of the line, whether a line end followed) for every
// line. CR, CR LF and a lone LF all end a line: text files written on a
// system with LF line ends would otherwise travel as one endless line and
// be cut at arbitrary places. The text after the last line end (possibly
// empty) comes last, without a line end.
template <typename LineFound>
void ForEachLine(std::string_view text, LineFound lineFound) {
  size_t start = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\r' && text[i] != '\n') continue;
    lineFound(text.substr(start, i - start), true);
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    start = i + 1;
  }
  lineFound(text.substr(start), false);
}

// True when some line ended by a line end is too long for 7bit or 8bit.
// A CR-ended line is measured from just after the previous CR, so the first
// line may have 77 characters and a line after CR LF 76. Text after the last
// line end is never measured.
bool HasLongLine(const unsigned char* bytes, size_t length) {
  int64_t start = 0;
  for (size_t index = 0; index < length; ++index) {
    const int64_t i = static_cast<int64_t>(index);
    if (bytes[index] == '\r') {
      if (i - start - 1 > kLineWidth) return true;
      start = i + 1;
    } else if (bytes[index] == '\n' && (index == 0 || bytes[index - 1] != '\r')) {
      if (i - start > kLineWidth) return true;
      start = i + 1;
    }
  }
  return false;
}

std::string EncodeBase64(const std::string& input) {
  CBase64Codec codec;
  std::string_view text = codec.Encode(input.data(), input.size());
  std::string wrapped;
  WrapLines(wrapped, std::string(text), kLineWidth);
  return wrapped;
}

}  // namespace

const char* TransferEncodingName(int encoding) {
  switch (encoding) {
    case kEncoding7Bit: return "7bit";
    case kEncoding8Bit: return "8bit";
    case kEncodingQuotedPrintable: return "quoted-printable";
    case kEncodingBase64: return "base64";
    default: return nullptr;
  }
}

TransferEncoding ChooseEncoding(const void* bytes, size_t length) {
  if (length == 0) return kEncoding7Bit;
  const auto* data = static_cast<const unsigned char*>(bytes);
  uint64_t printable = 0;
  bool hasZero = false;
  for (size_t i = 0; i < length; ++i) {
    if (IsPrintable(data[i])) ++printable;
    if (data[i] == 0) hasZero = true;
  }
  // Only base64 carries a zero byte unharmed.
  if (printable * 100 / length < 90 || hasZero) return kEncodingBase64;
  if (HasLongLine(data, length)) return kEncodingQuotedPrintable;
  if (printable < length) return kEncoding8Bit;
  return kEncoding7Bit;
}

void MaskTo7Bit(std::string& output, const std::string& input) {
  output = input;
  for (char& c : output) {
    if (static_cast<unsigned char>(c) >= 0x7F) c = '?';
  }
}

void WrapLines(std::string& output, const std::string& input, int width) {
  output.clear();
  if (input.empty()) return;
  output.reserve(input.size() + 2 * (input.size() / 60));
  const size_t limit = width > 0 ? static_cast<size_t>(width) : 1;
  ForEachLine(input, [&](std::string_view line, bool ended) {
    while (line.size() > limit) {
      size_t cut = limit;
      while (cut > 0 && !IsBreakCharacter(line[cut - 1])) --cut;
      if (cut == 0) cut = limit;
      output.append(line.substr(0, cut));
      output.append("\r\n");
      line.remove_prefix(cut);
    }
    output.append(line);
    if (ended) output.append("\r\n");
  });
}

void EncodeQuotedPrintable(std::string& output, const std::string& input) {
  output.clear();
  if (input.empty()) return;
  std::string escaped;
  escaped.reserve(input.size() + input.size() / 8);
  for (char c : input) {
    const auto byte = static_cast<unsigned char>(c);
    const bool literal = (byte >= 0x20 && byte < 0x7F && byte != '=') || byte == '\t' ||
                         byte == '\n' || byte == '\r';
    if (literal) {
      escaped.push_back(c);
    } else {
      static constexpr char kHexDigits[] = "0123456789ABCDEF";
      escaped.push_back('=');
      escaped.push_back(kHexDigits[byte >> 4]);
      escaped.push_back(kHexDigits[byte & 0x0F]);
    }
  }
  output.reserve(escaped.size() + escaped.size() / 30);
  ForEachLine(escaped, [&](std::string_view rest, bool ended) {
    std::string line(rest);
    for (;;) {
      // Soft breaks after 75 characters, earlier when that would split an
      // escape triple.
      while (line.size() > static_cast<size_t>(kLineWidth)) {
        size_t cut = line[74] == '=' ? 74 : line[73] == '=' ? 73 : 75;
        output.append(line, 0, cut);
        output.append("=\r\n");
        line.erase(0, cut);
      }
      // White space at the end of a line would be lost in transport.
      if (line.empty() || (line.back() != ' ' && line.back() != '\t')) break;
      const char* escape = line.back() == ' ' ? "=20" : "=09";
      line.pop_back();
      line.append(escape);
    }
    output.append(line);
    if (ended) output.append("\r\n");
  });
}

std::string DotStuff(const std::string& text) {
  std::string stuffed;
  stuffed.reserve(text.size() + 16);
  for (size_t i = 0; i < text.size(); ++i) {
    const bool lineStart = i == 0 || (i >= 2 && text[i - 2] == '\r' && text[i - 1] == '\n');
    if (lineStart && text[i] == '.') stuffed.push_back('.');
    stuffed.push_back(text[i]);
  }
  return stuffed;
}

void EncodeContent(int encoding, std::string& content, std::string& encodingName,
                   const void* raw, size_t rawLength) {
  const auto start = std::chrono::steady_clock::now();
  // The whole input is encoded, zero bytes included: cutting the content at
  // its first zero byte would lose the rest without a trace.
  const std::string input =
      raw != nullptr ? std::string(static_cast<const char*>(raw), rawLength) : content;
  if (encoding == kEncodingAutomatic) encoding = ChooseEncoding(input.data(), input.size());

  std::string encoded;
  if (const char* name = TransferEncodingName(encoding)) encodingName = name;
  switch (encoding) {
    case kEncoding7Bit: {
      std::string masked;
      MaskTo7Bit(masked, input);
      WrapLines(encoded, masked, kLineWidth);
      break;
    }
    case kEncoding8Bit:
      WrapLines(encoded, input, kLineWidth);
      break;
    case kEncodingQuotedPrintable:
      EncodeQuotedPrintable(encoded, input);
      break;
    case kEncodingBase64:
      encoded = EncodeBase64(input);
      break;
    default:
      break;
  }
  content = DotStuff(encoded);

  const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(
      std::chrono::steady_clock::now() - start);
  platform::DebugOutput(StrFormat("Encoding took %dms", static_cast<int>(elapsed.count())));
}
