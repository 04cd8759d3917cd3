#include "mail/content_encoder.h"

namespace {

constexpr size_t kLineWidth = 76;
// 57 input bytes make one base64 line of 76 characters.
constexpr size_t kBase64LineBytes = kLineWidth / 4 * 3;
constexpr char kBreakCharacters[] = " -;.,?!";
constexpr char kHexDigits[] = "0123456789ABCDEF";

bool IsPrintable(unsigned char c) {
  return (c >= 0x20 && c <= 0x7E) || c == '\t' || c == '\n' || c == '\r';
}

bool IsBreakCharacter(char c) {
  for (const char* b = kBreakCharacters; *b != '\0'; ++b) {
    if (*b == c) return true;
  }
  return false;
}

bool IsLiteralInQuotedPrintable(unsigned char c) {
  return (c >= 0x20 && c < 0x7F && c != '=') || c == '\t';
}

void AppendEscape(std::string& text, unsigned char c) {
  text.push_back('=');
  text.push_back(kHexDigits[c >> 4]);
  text.push_back(kHexDigits[c & 0x0F]);
}

}  // namespace

// CR, CR LF and a lone LF each end one line, as the wrapper splits them;
// every line is measured, the last one too, for a line the wrapper would
// have to break arrives changed.
void EncodingChooser::Add(std::string_view bytes) {
  length_ += bytes.size();
  for (char ch : bytes) {
    const auto c = static_cast<unsigned char>(ch);
    if (IsPrintable(c)) ++printable_;
    if (c == 0) hasZero_ = true;
    if (afterCr_ && c == '\n') {
      afterCr_ = false;
      continue;
    }
    afterCr_ = c == '\r';
    if (c == '\r' || c == '\n') {
      lineLength_ = 0;
    } else if (++lineLength_ > kLineWidth) {
      longLine_ = true;
    }
  }
}

TransferEncoding EncodingChooser::Choice() const {
  if (length_ == 0) return kEncoding7Bit;
  // Only base64 carries a zero byte unharmed.
  if (printable_ * 100 / length_ < 90 || hasZero_) return kEncodingBase64;
  if (longLine_) return kEncodingQuotedPrintable;
  if (printable_ < length_) return kEncoding8Bit;
  return kEncoding7Bit;
}

ContentEncoder::ContentEncoder(TransferEncoding encoding, ContentSink& sink, bool dotStuff,
                               int width)
    : encoding_(encoding),
      sink_(sink),
      dotStuff_(dotStuff),
      width_(width > 0 ? static_cast<size_t>(width) : 1) {}

bool ContentEncoder::Add(std::string_view bytes) {
  switch (encoding_) {
    case kEncoding7Bit:
    case kEncoding8Bit:
    case kEncodingQuotedPrintable:
      AddLineText(bytes);
      break;
    case kEncodingBase64:
      AddBase64(bytes);
      break;
    default:
      break;
  }
  return Flush();
}

bool ContentEncoder::Finish() {
  if (encoding_ == kEncodingBase64) {
    if (!base64Carry_.empty()) {
      if (base64Line_) out_.append("\r\n");
      out_.append(codec_.Encode(base64Carry_));
      base64Carry_.clear();
    }
  } else {
    EndLine(false);
  }
  return Flush();
}

void ContentEncoder::AddLineText(std::string_view bytes) {
  for (char ch : bytes) {
    const auto c = static_cast<unsigned char>(ch);
    if (afterCr_ && c == '\n') {
      afterCr_ = false;
      continue;
    }
    afterCr_ = c == '\r';
    if (c == '\r' || c == '\n') {
      EndLine(true);
    } else if (encoding_ == kEncodingQuotedPrintable) {
      if (IsLiteralInQuotedPrintable(c)) {
        line_.push_back(ch);
      } else {
        AppendEscape(line_, c);
      }
    } else {
      line_.push_back(encoding_ == kEncoding7Bit && c >= 0x7F ? '?' : ch);
    }
  }
  CutLongLine();
  line_.erase(0, lineStart_);
  lineStart_ = 0;
}

// Writes the front of the line under way while the rest is too long: a
// line longer than the width is cut from the front whatever follows.
void ContentEncoder::CutLongLine() {
  const size_t width = encoding_ == kEncodingQuotedPrintable ? kLineWidth : width_;
  while (line_.size() - lineStart_ > width) {
    const char* rest = line_.data() + lineStart_;
    size_t cut = width;
    if (encoding_ == kEncodingQuotedPrintable) {
      // Soft breaks after 75 characters, earlier when that would split an
      // escape triple.
      cut = rest[74] == '=' ? 74 : rest[73] == '=' ? 73 : 75;
      AppendDotStuffed(std::string_view(rest, cut));
      AppendDotStuffed("=\r\n");
    } else {
      while (cut > 0 && !IsBreakCharacter(rest[cut - 1])) --cut;
      if (cut == 0) cut = width;
      AppendDotStuffed(std::string_view(rest, cut));
      AppendDotStuffed("\r\n");
    }
    lineStart_ += cut;
  }
}

void ContentEncoder::EndLine(bool withLineEnd) {
  CutLongLine();
  // White space at the end of a line would be lost in transport.
  while (encoding_ == kEncodingQuotedPrintable && line_.size() > lineStart_ &&
         (line_.back() == ' ' || line_.back() == '\t')) {
    const auto blank = static_cast<unsigned char>(line_.back());
    line_.pop_back();
    AppendEscape(line_, blank);
    CutLongLine();
  }
  AppendDotStuffed(std::string_view(line_).substr(lineStart_));
  if (withLineEnd) AppendDotStuffed("\r\n");
  line_.clear();
  lineStart_ = 0;
}

void ContentEncoder::AddBase64(std::string_view bytes) {
  base64Carry_.append(bytes);
  const size_t whole = base64Carry_.size() / kBase64LineBytes * kBase64LineBytes;
  if (whole == 0) return;
  const std::string_view text = codec_.Encode(base64Carry_.data(), whole);
  out_.reserve(out_.size() + text.size() + text.size() / kLineWidth * 2 + 2);
  for (size_t at = 0; at < text.size(); at += kLineWidth) {
    if (base64Line_) out_.append("\r\n");
    out_.append(text.substr(at, kLineWidth));
    base64Line_ = true;
  }
  base64Carry_.erase(0, whole);
}

// A period that starts a line is doubled, so that no line of the content
// can end the DATA stream.
void ContentEncoder::AppendDotStuffed(std::string_view text) {
  if (!dotStuff_) {
    out_.append(text);
    return;
  }
  for (char c : text) {
    const bool lineStart = written_ == 0 || (last_[0] == '\r' && last_[1] == '\n');
    if (lineStart && c == '.') out_.push_back('.');
    out_.push_back(c);
    last_[0] = last_[1];
    last_[1] = c;
    ++written_;
  }
}

bool ContentEncoder::Flush() {
  if (out_.empty()) return true;
  const bool ok = sink_.Write(out_);
  out_.clear();
  return ok;
}
