#pragma once
// A text part of a message, and an attachment read from a file when the
// message is rendered.
#include <string>
#include <utility>

#include "mail/transfer_encoding.h"

class CMailBodyPart {
 public:
  CMailBodyPart() = default;
  CMailBodyPart(std::string text, std::string contentType, std::string charset,
                TransferEncoding encoding = kEncodingAutomatic)
      : contentType(std::move(contentType)),
        charset(std::move(charset)),
        transferEncoding(encoding),
        text(std::move(text)) {}
  virtual ~CMailBodyPart() = default;

  std::string contentType;  // "text/plain", ...
  std::string charset;      // written only for "text/" types
  std::string contentId;    // a Content-ID header when not empty
  TransferEncoding transferEncoding = kEncodingAutomatic;
  std::string text;
};

class CMailAttachment {
 public:
  CMailAttachment() = default;
  // An empty content type is looked up from the file name.
  CMailAttachment(std::string path, std::string displayName, bool isInline,
                  std::string contentType, std::string charset,
                  TransferEncoding encoding = kEncodingAutomatic)
      : contentType(std::move(contentType)),
        charset(std::move(charset)),
        transferEncoding(encoding),
        path(std::move(path)),
        displayName(std::move(displayName)),
        isInline(isInline) {}
  virtual ~CMailAttachment() = default;

  std::string contentType;
  std::string charset;
  std::string contentId;
  TransferEncoding transferEncoding = kEncodingAutomatic;
  std::string path;
  std::string displayName;  // empty: the file-name part of the path
  bool isInline = false;    // disposition "inline" instead of "attachment"
};
