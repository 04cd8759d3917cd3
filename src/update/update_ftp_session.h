#pragma once
// One FTP session of a version check: logs on to the update server with the
// update account, in active mode and image type, reads the version file and
// fetches the new library. Both transfers share the session's connection.
#include <string>

#include "platform/event.h"
#include "platform/ftp_client.h"

class CUpdateFtpSession {
 public:
  // agent is the name the session announces (the host's base name); server
  // is "host" or "host:port". Every transfer gives up soon after abort is set.
  CUpdateFtpSession(const std::string& agent, const std::string& server, const std::string& userName,
                    const std::string& password, const platform::ManualResetEvent& abort);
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
  platform::FtpClient client_;
};
