#pragma once
// Content transfer encodings of a MIME part: choosing one from the bytes,
// applying it, keeping lines short and doubling leading periods for the SMTP
// DATA stream.
#include <cstddef>
#include <cstdint>
#include <string>

enum TransferEncoding : int32_t {
  kEncodingAutomatic = 0,  // chosen from the bytes
  kEncoding7Bit = 1,
  kEncoding8Bit = 2,
  kEncodingQuotedPrintable = 3,
  kEncodingBase64 = 4,
};

// The name written into a part header ("7bit", "base64", ...); null for a
// value that is no encoding.
const char* TransferEncodingName(int encoding);

// Base64 when under 90 percent of the bytes are printable or any byte is
// zero, else quoted-printable when a line (the last one too) is longer than
// 76 characters and so would be cut, else 8bit when a byte is not
// printable, else 7bit (also for empty content).
TransferEncoding ChooseEncoding(const void* bytes, size_t length);

// Encodes raw (or, when raw is null, content itself) with the requested
// encoding (kEncodingAutomatic chooses one). Afterwards content holds the
// encoded, dot-stuffed text and encodingName the header name. An unknown
// encoding gives empty content and leaves encodingName as it was.
void EncodeContent(int encoding, std::string& content, std::string& encodingName,
                   const void* raw = nullptr, size_t rawLength = 0);

void EncodeQuotedPrintable(std::string& output, const std::string& input);
// Cuts lines longer than width after their last break character (one of
// " -;.,?!") within width, or after exactly width characters.
void WrapLines(std::string& output, const std::string& input, int width);
// Replaces every byte 0x7F or above with '?'.
void MaskTo7Bit(std::string& output, const std::string& input);
