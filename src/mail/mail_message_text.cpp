// Rendering of a CMailMessage into the text sent after DATA.
#include <chrono>
#include <cstdint>

#include "common/strformat.h"
#include "common/strings.h"
#include "mail/content_type.h"
#include "mail/mail_header_text.h"
#include "mail/mail_message.h"
#include "platform/file.h"

namespace {

constexpr const char kPreamble[] = "This is a multipart message in MIME format";

std::string Boundary(const char* level) {
  const auto ticks = std::chrono::duration_cast<std::chrono::milliseconds>(
      std::chrono::steady_clock::now().time_since_epoch());
  return StrFormat("CSmtpMsgPart123X456_%s_%8.8X", level, static_cast<uint32_t>(ticks.count()));
}

const char* MultipartSubtype(MultipartKind kind) {
  switch (kind) {
    case kMultipartMixed: return "mixed";
    case kMultipartAlternative: return "alternative";
    case kMultipartRelated: return "related";
    default: return "";
  }
}

bool IsTextType(const std::string& type) {
  return type.size() >= 5 && EqualsNoCase(std::string_view(type).substr(0, 5), "text/");
}

// The whole file, read while no one else holds it open.
bool ReadAttachmentFile(const std::string& path, std::string* bytes) {
  platform::File file;
  if (!file.Open(path, platform::File::Access::kRead, platform::File::Disposition::kOpenExisting,
                 platform::File::Share::kExclusive)) {
    return false;
  }
  const int64_t size = file.Size();
  if (size < 0) return false;
  bytes->assign(static_cast<size_t>(size), '\0');
  size_t total = 0;
  while (total < bytes->size()) {
    size_t read = 0;
    if (!file.Read(bytes->data() + total, bytes->size() - total, &read) || read == 0) return false;
    total += read;
  }
  return true;
}

std::string FileNamePart(const std::string& path) {
  const size_t separator = path.find_last_of("\\/");
  return separator == std::string::npos ? path : path.substr(separator + 1);
}

}  // namespace

void CMailMessage::BuildMessageText(std::string& text) {
  text.clear();
  omittedAttachments_.clear();
  headers_.Remove("Content-Type");

  std::string outer;
  if (bodyParts_.size() + attachments_.size() > 1) {
    outer = Boundary("000");
    if (multipartKind_ == kMultipartAutomatic) {
      multipartKind_ = attachments_.empty() ? kMultipartAlternative : kMultipartMixed;
    }
    headers_.Append("Content-Type", std::string("multipart/") + MultipartSubtype(multipartKind_) +
                                        ";\r\n\tboundary=\"" + outer + "\"");
  }
  headers_.Replace("MIME-Version", "1.0");
  headers_.Remove("Message-ID");
  if (!messageId_.empty()) headers_.Append("Message-ID", "<" + SingleLine(messageId_) + ">");
  PrepareHeaders();

  for (int i = headers_.Count() - 1; i >= 0; --i) {
    text += headers_.Name(i) + ": " + headers_.Value(i) + "\r\n";
  }
  if (!outer.empty()) text += StrFormat("\r\n%s\r\n", kPreamble);

  std::string inner;
  if (!attachments_.empty() && bodyParts_.size() > 1 && !outer.empty()) {
    inner = Boundary("001");
    text += "\r\n--" + outer + "\r\nContent-Type: multipart/alternative;\r\n\tboundary=\"" + inner +
            "\"\r\n";
  }
  for (const CMailBodyPart& part : bodyParts_) {
    WriteBodyPart(part, inner.empty() ? outer : inner, text);
  }
  if (!inner.empty()) text += "\r\n--" + inner + "--\r\n";
  for (const CMailAttachment& attachment : attachments_) {
    WriteAttachment(attachment, outer, text);
  }
  if (!outer.empty()) text += "\r\n--" + outer + "--\r\n";
}

void CMailMessage::WriteBodyPart(const CMailBodyPart& part, const std::string& boundary,
                                 std::string& text) {
  if (!boundary.empty()) text += "\r\n--" + boundary + "\r\n";
  text += "Content-Type: " + SingleLine(part.contentType);
  if (IsTextType(part.contentType)) text += ";\r\n\tcharset=" + QuotedString(part.charset);
  text += "\r\n";

  std::string encoded = part.text;
  std::string encodingName;
  EncodeContent(part.transferEncoding, encoded, encodingName);
  text += "Content-Transfer-Encoding: " + encodingName;
  if (!part.contentId.empty()) text += "\r\nContent-ID: <" + SingleLine(part.contentId) + ">";
  text += "\r\n\r\n" + encoded;
}

void CMailMessage::WriteAttachment(const CMailAttachment& attachment, const std::string& boundary,
                                   std::string& text) {
  // An unreadable file is left out; it still counted for the structure.
  // The caller learns of it from GetOmittedAttachments.
  std::string bytes;
  if (!ReadAttachmentFile(attachment.path, &bytes)) {
    omittedAttachments_.push_back(attachment.path);
    return;
  }
  if (!boundary.empty()) text += "\r\n--" + boundary + "\r\n";

  const std::string displayName =
      attachment.displayName.empty() ? FileNamePart(attachment.path) : attachment.displayName;
  const std::string type = attachment.contentType.empty() ? ContentTypeForFileName(displayName)
                                                          : attachment.contentType;
  text += "Content-Type: " + SingleLine(type);
  if (IsTextType(type)) text += ";\r\n\tcharset=" + QuotedString(attachment.charset);
  text += ";\r\n\tname=" + QuotedString(displayName) + "\r\n";

  std::string encoded;
  std::string encodingName;
  EncodeContent(attachment.transferEncoding, encoded, encodingName, bytes.data(), bytes.size());
  text += "Content-Transfer-Encoding: " + encodingName + "\r\n";
  text += std::string("Content-Disposition: ") + (attachment.isInline ? "inline" : "attachment");
  text += ";\r\n\tfilename=" + QuotedString(displayName);
  if (!attachment.contentId.empty()) {
    text += "\r\nContent-ID: <" + SingleLine(attachment.contentId) + ">";
  }
  text += "\r\n\r\n" + encoded;
}
