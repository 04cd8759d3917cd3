// Rendering of a CMailMessage into the text sent after DATA.
#include <algorithm>
#include <chrono>
#include <cstdint>

#include "common/strformat.h"
#include "common/strings.h"
#include "mail/content_encoder.h"
#include "mail/content_type.h"
#include "mail/mail_header_text.h"
#include "mail/mail_message.h"
#include "platform/file.h"

namespace {

// The preamble goes between the headers and the first boundary, where MIME readers skip it; it is
// written only when the message has an outer boundary.
constexpr const char kPreamble[] = "This is a multipart message in MIME format";

// The boundary joins the level text with the steady clock's milliseconds, cut to 32 bits and shown
// as eight hex digits, so "000" and "001" made in the same millisecond still differ by their
// level.
std::string Boundary(const char* level) {
  const auto ticks = std::chrono::duration_cast<std::chrono::milliseconds>(
      std::chrono::steady_clock::now().time_since_epoch());
  return StrFormat("CSmtpMsgPart123X456_%s_%8.8X", level, static_cast<uint32_t>(ticks.count()));
}

// Any kind not listed gives an empty subtype; PrepareMessageText replaces kMultipartAutomatic
// before it calls this.
const char* MultipartSubtype(MultipartKind kind) {
  switch (kind) {
    case kMultipartMixed: return "mixed";
    case kMultipartAlternative: return "alternative";
    case kMultipartRelated: return "related";
    default: return "";
  }
}

// The prefix test ignores case, so "Text/HTML" gets a charset parameter; a type shorter than five
// characters never does.
bool IsTextType(const std::string& type) {
  return type.size() >= 5 && EqualsNoCase(std::string_view(type).substr(0, 5), "text/");
}

// Files are read and encoded in pieces of this size, so a log of any size
// costs a few pieces of memory.
constexpr size_t kFilePiece = 256 * 1024;

// Reads the first size bytes of an open file piece by piece from its
// start; false when they cannot all be read (the file shrank, or a read
// failed) or when use stops.
template <typename UsePiece>
bool ReadFilePieces(platform::File& file, int64_t size, UsePiece usePiece) {
  // Rewinding first lets the same open file be read twice, once for the encoding chooser and once
  // for the encoder.
  if (!file.SeekTo(0)) return false;
  std::string piece(kFilePiece, '\0');
  for (int64_t left = size; left > 0;) {
    size_t read = 0;
    // Each read asks for at most one piece, so a 600 KiB file goes as 256, 256 and 88 KiB; left
    // counts down by what actually came.
    const size_t wanted = static_cast<size_t>(std::min<int64_t>(left, kFilePiece));
    // A zero-byte read before size bytes arrived means the file ended early, so the read stops
    // instead of looping.
    if (!file.Read(piece.data(), wanted, &read) || read == 0) return false;
    if (!usePiece(std::string_view(piece.data(), read))) return false;
    left -= static_cast<int64_t>(read);
  }
  return true;
}

std::string FileNamePart(const std::string& path) {
  // Both separators count: "C:\logs\a.txt" gives "a.txt", and a path without one is returned
  // whole.
  const size_t separator = path.find_last_of("\\/");
  return separator == std::string::npos ? path : path.substr(separator + 1);
}

}  // namespace

void CMailMessage::BuildMessageText(std::string& text) {
  text.clear();
  StringSink sink(text);
  WriteMessageText(PrepareMessageText(), sink);
}

// Content-Type and Message-ID are removed before they are appended, so rendering again does not
// stack them; an automatic kind stays replaced after the first call.
MessageLayout CMailMessage::PrepareMessageText() {
  MessageLayout layout;
  headers_.Remove("Content-Type");
  // One body part plus one attachment makes two, so the message gets a boundary; a single part
  // gets no multipart Content-Type.
  if (bodyParts_.size() + attachments_.size() > 1) {
    layout.outer = Boundary("000");
    if (multipartKind_ == kMultipartAutomatic) {
      // Body parts alone become alternative; any attachment makes the message mixed.
      multipartKind_ = attachments_.empty() ? kMultipartAlternative : kMultipartMixed;
    }
    headers_.Append("Content-Type", std::string("multipart/") + MultipartSubtype(multipartKind_) +
                                        ";\r\n\tboundary=\"" + layout.outer + "\"");
  }
  headers_.Replace("MIME-Version", "1.0");
  headers_.Remove("Message-ID");
  if (!messageId_.empty()) headers_.Append("Message-ID", "<" + SingleLine(messageId_) + ">");
  PrepareHeaders();

  // Headers are written from the highest index down to 0.
  for (int i = headers_.Count() - 1; i >= 0; --i) {
    layout.head += headers_.Name(i) + ": " + headers_.Value(i) + "\r\n";
  }
  // With attachments and two or more body parts, the bodies nest in a multipart/alternative inside
  // the outer part.
  if (!attachments_.empty() && bodyParts_.size() > 1 && !layout.outer.empty()) {
    layout.inner = Boundary("001");
  }
  return layout;
}

// Only layout and the parts are read here, so one layout can be written twice with the same
// boundaries; each pass clears and refills the omitted list.
bool CMailMessage::WriteMessageText(const MessageLayout& layout, ContentSink& sink) {
  omittedAttachments_.clear();
  const std::string& outer = layout.outer;
  const std::string& inner = layout.inner;
  // Headers and body parts collect in text; WriteAttachment hands it to the sink before it streams
  // a file.
  std::string text = layout.head;
  if (!outer.empty()) text += StrFormat("\r\n%s\r\n", kPreamble);
  if (!inner.empty()) {
    text += "\r\n--" + outer + "\r\nContent-Type: multipart/alternative;\r\n\tboundary=\"" + inner +
            "\"\r\n";
  }
  for (const CMailBodyPart& part : bodyParts_) {
    // Nested bodies take the inner boundary; a lone body part gets an empty boundary and no
    // delimiter line.
    WriteBodyPart(part, inner.empty() ? outer : inner, text);
  }
  if (!inner.empty()) text += "\r\n--" + inner + "--\r\n";
  for (const CMailAttachment& attachment : attachments_) {
    if (!WriteAttachment(attachment, outer, text, sink)) return false;
  }
  if (!outer.empty()) text += "\r\n--" + outer + "--\r\n";
  // This last write carries whatever came after the final attachment, the closing boundary
  // included.
  return sink.Write(text);
}

void CMailMessage::WriteBodyPart(const CMailBodyPart& part, const std::string& boundary,
                                 std::string& text) {
  if (!boundary.empty()) text += "\r\n--" + boundary + "\r\n";
  text += "Content-Type: " + SingleLine(part.contentType);
  if (IsTextType(part.contentType)) text += ";\r\n\tcharset=" + QuotedString(part.charset);
  text += "\r\n";

  std::string encoded = part.text;
  std::string encodingName;
  // EncodeContent rewrites the copy in place and reports the name for the header.
  EncodeContent(part.transferEncoding, encoded, encodingName);
  text += "Content-Transfer-Encoding: " + encodingName;
  if (!part.contentId.empty()) text += "\r\nContent-ID: <" + SingleLine(part.contentId) + ">";
  text += "\r\n\r\n" + encoded;
}

// Writes text (what came before) and then the attachment to the sink,
// leaving text empty; false when the sink stopped or the file could not be
// read to its end after part of it went out.
bool CMailMessage::WriteAttachment(const CMailAttachment& attachment, const std::string& boundary,
                                   std::string& text, ContentSink& sink) {
  // An unreadable file is left out; it still counted for the structure.
  // The caller learns of it from GetOmittedAttachments.
  platform::File file;
  int64_t size = -1;
  // The file is opened for exclusive use; a size of -1 means it could not be opened.
  if (file.Open(attachment.path, platform::File::Access::kRead,
                platform::File::Disposition::kOpenExisting, platform::File::Share::kExclusive)) {
    size = file.Size();
  }
  int encoding = attachment.transferEncoding;
  EncodingChooser chooser;
  // Only an automatic encoding reads the whole file first, so with a fixed encoding a read failure
  // shows up while streaming and fails the write.
  const bool readable = size >= 0 && (encoding != kEncodingAutomatic ||
                                      ReadFilePieces(file, size, [&](std::string_view piece) {
                                        chooser.Add(piece);
                                        return true;
                                      }));
  if (!readable) {
    omittedAttachments_.push_back(attachment.path);
    // Leaving a file out is not a failure: nothing of it is written, not even its boundary.
    return true;
  }
  if (encoding == kEncodingAutomatic) encoding = chooser.Choice();
  const char* encodingName = TransferEncodingName(encoding);
  if (!boundary.empty()) text += "\r\n--" + boundary + "\r\n";

  const std::string displayName =
      attachment.displayName.empty() ? FileNamePart(attachment.path) : attachment.displayName;
  const std::string type = attachment.contentType.empty() ? ContentTypeForFileName(displayName)
                                                          : attachment.contentType;
  text += "Content-Type: " + SingleLine(type);
  if (IsTextType(type)) text += ";\r\n\tcharset=" + QuotedString(attachment.charset);
  text += ";\r\n\tname=" + QuotedString(displayName) + "\r\n";
  text += "Content-Transfer-Encoding: " + std::string(encodingName != nullptr ? encodingName : "") + "\r\n";
  text += std::string("Content-Disposition: ") + (attachment.isInline ? "inline" : "attachment");
  text += ";\r\n\tfilename=" + QuotedString(displayName);
  if (!attachment.contentId.empty()) {
    text += "\r\nContent-ID: <" + SingleLine(attachment.contentId) + ">";
  }
  text += "\r\n\r\n";
  if (!sink.Write(text)) return false;
  text.clear();
  // Without an encoding name the headers go out with an empty encoding and no body.
  if (encodingName == nullptr) return true;

  ContentEncoder encoder(static_cast<TransferEncoding>(encoding), sink);
  // ReadFilePieces rewinds again, and the encoder writes straight to the sink.
  return ReadFilePieces(file, size, [&](std::string_view piece) { return encoder.Add(piece); }) &&
         encoder.Finish();
}
