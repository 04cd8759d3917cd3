#pragma once
// An FTP client as the agent uses one: a session that logs on to one server
// with one account, in passive or active mode, and then stores, fetches or
// reads files of the login directory as binary transfers. The transfers of
// one session share its connection. Windows runs WinINet; elsewhere libcurl
// does the work. Failures carry the WinINet error numbers on both
// (ftp_client_errors.h).
#include <cstddef>
#include <memory>
#include <string>

namespace platform {

class ManualResetEvent;

enum class FtpMode { kPassive, kActive };

struct FtpAccount {
  std::string server;  // "host" or "host:port"; port 21 when none is given
  std::string user;
  std::string password;
};

enum class FtpOutcome {
  kDone,
  kNoSession,       // the Internet layer could not be set up
  kNotConnected,    // no connection could be made
  kLoginRefused,    // the server refused the user name or password
  kRefused,         // logged in, but the server refused the transfer (rights, disk, no file)
  kTransferFailed,  // logged in, but the connection failed or was stopped during the transfer
  kLocalFile,       // the local file could not be read or written, or exists already
};

struct FtpResult {
  FtpOutcome outcome = FtpOutcome::kDone;
  // A WinINet error number, or a system error code for kLocalFile; 0 when done.
  long errorCode = 0;
  // The error's text and, where there is one, what the server or the
  // library said, for the log; at most 1024 bytes.
  std::string message;
  bool Done() const { return outcome == FtpOutcome::kDone; }
};

class FtpClient {
 public:
  // agent is the name the session announces itself with. With an abort
  // event, a transfer gives up soon after it is set.
  FtpClient(const std::string& agent, const FtpAccount& account, FtpMode mode,
            const ManualResetEvent* abort = nullptr);
  ~FtpClient();
  FtpClient(const FtpClient&) = delete;
  FtpClient& operator=(const FtpClient&) = delete;

  // Stores a local file under remoteName (a plain file name).
  FtpResult PutFile(const std::string& localPath, const std::string& remoteName);
  // Fetches remoteName into localPath, which must not exist yet. After a
  // failure a partial local file may be left for the caller to remove.
  FtpResult GetFile(const std::string& remoteName, const std::string& localPath);
  // The first maxBytes bytes of remoteName (all of a shorter file).
  FtpResult ReadFile(const std::string& remoteName, size_t maxBytes, std::string* content);

 private:
  struct Session;
  std::unique_ptr<Session> session_;
};

// Splits "host:port"; a text without a valid port is all host, port 21.
void SplitServerAddress(const std::string& server, std::string* host, int* port);

}  // namespace platform
