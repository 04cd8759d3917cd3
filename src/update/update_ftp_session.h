#pragma once
// One FTP session of a version check: logs on to the update server with the
// update account, in active mode and image type, reads the version file and
// fetches the new library. Both transfers share the session's connection.
#include <curl/curl.h>

#include <functional>
#include <memory>
#include <string>

#include "platform/event.h"

class CUpdateFtpSession {
 public:
  // server is "host" or "host:port". Every transfer gives up within about a
  // second once abort is set.
  CUpdateFtpSession(const std::string& server, const std::string& userName, const std::string& password,
                    const platform::ManualResetEvent& abort);
  virtual ~CUpdateFtpSession();
  CUpdateFtpSession(const CUpdateFtpSession&) = delete;
  CUpdateFtpSession& operator=(const CUpdateFtpSession&) = delete;

  // The first line of a file in the account's login directory, without its
  // line break; false when the file cannot be read.
  bool ReadFirstLine(const std::string& remoteName, std::string* line);

  // Fetches a file from the login directory into localName. Refuses, like a
  // download that may not overwrite, when localName exists. The data goes to
  // a partial file first and takes the local name only once the whole file
  // has arrived; on any failure the partial file is removed.
  bool GetFile(const std::string& remoteName, const std::string& localName);

 private:
  // Takes each piece of arriving data; false ends the transfer.
  using DataSink = std::function<bool(const char* data, size_t size)>;
  CURLcode Transfer(const std::string& remoteName, const DataSink& sink);
  std::string UrlOf(const std::string& remoteName) const;

  std::string server_;
  const platform::ManualResetEvent& abort_;
  std::unique_ptr<CURL, void (*)(CURL*)> curl_;
};
