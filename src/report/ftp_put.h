#pragma once
// Stores one local file on an FTP server: passive mode, binary, into the
// account's login directory.
#include <string>

struct FtpPutRequest {
  std::string server;  // "host" or "host:port"; port 21 when none is given
  std::string user;
  std::string password;
  std::string localPath;
  std::string remoteName;  // a plain file name
};

enum class FtpPutOutcome {
  kStored,
  kNoSession,       // the Internet layer could not be set up
  kNotConnected,    // no connection, or the login was refused
  kStoreRefused,    // logged in, but the server refused the file (rights, disk)
  kTransferFailed,  // logged in, but the connection failed during the store
  kLocalFile,       // the local file could not be read
};

struct FtpPutResult {
  FtpPutOutcome outcome = FtpPutOutcome::kNoSession;
  long errorCode = 0;   // an Internet error code (internet_errors.h), 0 when stored
  std::string message;  // what went wrong, for the log
};

FtpPutResult FtpPutFile(const FtpPutRequest& request);

// Splits "host:port"; a text without a valid port is all host, port 21.
void SplitServerAddress(const std::string& server, std::string* host, int* port);
