#pragma once
// Transfer encoding of content that arrives in pieces: a file of any size
// is encoded and handed on without ever being held whole. The batch
// functions of transfer_encoding.h are these classes fed with one piece.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "mail/base64_codec.h"
#include "mail/transfer_encoding.h"

// Where encoded text goes; false stops the writer (a lost connection).
class ContentSink {
 public:
  virtual ~ContentSink() = default;
  virtual bool Write(std::string_view text) = 0;
};

class StringSink : public ContentSink {
 public:
  explicit StringSink(std::string& text) : text_(text) {}
  bool Write(std::string_view text) override {
    text_.append(text);
    return true;
  }

 private:
  std::string& text_;
};

// Counts what would be written, to know a message's length before sending.
class CountingSink : public ContentSink {
 public:
  bool Write(std::string_view text) override {
    count_ += text.size();
    return true;
  }
  uint64_t Count() const { return count_; }

 private:
  uint64_t count_ = 0;
};

// Measures content piece by piece for ChooseEncoding's rules.
class EncodingChooser {
 public:
  void Add(std::string_view bytes);
  TransferEncoding Choice() const;

 private:
  uint64_t length_ = 0;
  uint64_t printable_ = 0;
  uint64_t lineLength_ = 0;  // of the line under way, as the wrapper sees it
  bool hasZero_ = false;
  bool longLine_ = false;
  bool afterCr_ = false;  // a LF right after it ends no second line
};

// Encodes content given in pieces with one encoding (7bit, 8bit,
// quoted-printable or base64), doubles leading periods, and writes the
// result to the sink. The output equals EncodeContent's for the whole.
class ContentEncoder {
 public:
  // Without dotStuff the periods stay as they are; width is where 7bit and
  // 8bit lines are cut.
  ContentEncoder(TransferEncoding encoding, ContentSink& sink, bool dotStuff = true,
                 int width = 76);
  bool Add(std::string_view bytes);
  // Writes what is held back (an unfinished line or base64 group).
  bool Finish();

 private:
  void AddLineText(std::string_view bytes);
  void AddQuotedPrintable(std::string_view bytes);
  void AddBase64(std::string_view bytes);
  void CutLongLine();
  void EndLine(bool withLineEnd);
  void AppendDotStuffed(std::string_view text);
  bool Flush();

  TransferEncoding encoding_;
  ContentSink& sink_;
  bool dotStuff_;
  size_t width_;
  std::string out_;       // encoded text not yet written
  std::string line_;      // the line under way (escaped for quoted-printable)
  size_t lineStart_ = 0;  // how much of line_ is already written
  bool afterCr_ = false;
  std::string base64Carry_;  // input bytes short of a whole base64 line
  bool base64Line_ = false;  // a base64 line was written
  char last_[2] = {'\0', '\0'};  // the last two characters written, for dot-stuffing
  uint64_t written_ = 0;
  CBase64Codec codec_;
};
