#pragma once
// A real SMTP server (aiosmtpd) on a free loopback port that accepts AUTH
// LOGIN for the accounts it is given and keeps every message it receives.
// Recipients whose address starts with "refused" are refused with 550.
#include <string>
#include <utility>
#include <vector>

#include "server_process.h"
#include "temp_dir.h"

struct ReceivedMail {
  std::string path;      // the message file, as it arrived
  std::string content;
  std::string mailFrom;
  std::vector<std::string> recipients;
  std::string login;     // empty when the client did not log in
};

class SmtpServer {
 public:
  SmtpServer() = default;
  ~SmtpServer() { Stop(); }
  SmtpServer(const SmtpServer&) = delete;
  SmtpServer& operator=(const SmtpServer&) = delete;

  // Accounts are (user, password); with requireAuth, MAIL FROM before a
  // login gets 530.
  // tlsArguments go to smtp_server.py as they are ("--starttls", "CERT",
  // "KEY" or "--implicit-tls", ...).
  bool Start(const std::vector<std::pair<std::string, std::string>>& accounts, bool requireAuth,
             const std::vector<std::string>& tlsArguments = {});
  void Stop() { process_.Stop(); }
  int port() const { return port_; }
  // "127.0.0.1:<port>", the way a site stores its mail server.
  std::string Address() const;
  // The messages received so far, in order.
  std::vector<ReceivedMail> Received() const;

 private:
  ServerProcess process_;
  TempDir mailDir_;
  int port_ = 0;
};

// One server per account for the whole test program, started on first use
// with login required: starting aiosmtpd costs more than a test. Tests tell
// their messages apart by counting what arrived before them.
SmtpServer& SharedSmtpServer(const std::string& user, const std::string& password);
