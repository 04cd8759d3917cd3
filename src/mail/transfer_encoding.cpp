/*
 * Every encoding here runs through the one Encode helper, which feeds the whole input to a
 * ContentEncoder writing into a StringSink over the result string and then finishes it.
 * EncodeContent is the full path for a MIME part: take the raw bytes or the content, resolve
 * kEncodingAutomatic with ChooseEncoding, set the header name, encode with dot-stuffing for the
 * DATA stream, and log how long it took.
 */
#include "mail/transfer_encoding.h"

#include <chrono>
#include <string_view>

#include "common/strformat.h"
#include "mail/content_encoder.h"
#include "platform/process.h"

namespace {

// The default width for every encoded line; WrapLines alone passes its own.
constexpr int kLineWidth = 76;

// The whole input through one encoder.
std::string Encode(TransferEncoding encoding, const std::string& input, bool dotStuff,
                   int width = kLineWidth) {
  std::string output;
  StringSink sink(output);
  ContentEncoder encoder(encoding, sink, dotStuff, width);
  encoder.Add(input);
  encoder.Finish();
  return output;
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
  EncodingChooser chooser;
  chooser.Add(std::string_view(static_cast<const char*>(bytes), length));
  return chooser.Choice();
}

void MaskTo7Bit(std::string& output, const std::string& input) {
  output = input;
  for (char& c : output) {
    // The cast keeps bytes 0x80 and above from comparing as negative, so they and DEL all become
    // '?'.
    if (static_cast<unsigned char>(c) >= 0x7F) c = '?';
  }
}

void WrapLines(std::string& output, const std::string& input, int width) {
  // 8bit changes no bytes, so this pass only cuts long lines; without dot-stuffing the text is not
  // yet fit for DATA.
  output = Encode(kEncoding8Bit, input, false, width);
}

void EncodeQuotedPrintable(std::string& output, const std::string& input) {
  output = Encode(kEncodingQuotedPrintable, input, false);
}

void EncodeContent(int encoding, std::string& content, std::string& encodingName,
                   const void* raw, size_t rawLength) {
  const auto start = std::chrono::steady_clock::now();
  // The whole input is encoded, zero bytes included: cutting the content at
  // its first zero byte would lose the rest without a trace.
  const std::string input =
      raw != nullptr ? std::string(static_cast<const char*>(raw), rawLength) : content;
  // The choice is made from the bytes actually encoded, so the zero bytes kept above count toward
  // base64.
  if (encoding == kEncodingAutomatic) encoding = ChooseEncoding(input.data(), input.size());

  // An unknown encoding has no name, so encodingName keeps its old value.
  if (const char* name = TransferEncodingName(encoding)) encodingName = name;
  // Dot-stuffing is on because this content goes into the SMTP DATA stream; an unknown encoding
  // yields empty content.
  content = TransferEncodingName(encoding) != nullptr
                ? Encode(static_cast<TransferEncoding>(encoding), input, true)
                : std::string();

  const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(
      std::chrono::steady_clock::now() - start);
  platform::DebugOutput(StrFormat("Encoding took %dms", static_cast<int>(elapsed.count())));
}
