/*
 * Runs a Python SMTP server script as a child process on a free loopback port and reads back what
 * it stored. Start builds the arguments in a fixed order: port, mail directory, the optional login
 * flag, the TLS arguments, then one user:password pair per account. Received pairs each stored
 * .eml file with the .envelope file that has the same stem. SharedSmtpServer keeps one started
 * server per account for the life of the program.
 */
#include "smtp_server.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <memory>
#include <sstream>

bool SmtpServer::Start(const std::vector<std::pair<std::string, std::string>>& accounts,
                       bool requireAuth, const std::vector<std::string>& tlsArguments) {
  port_ = FreeLoopbackPort();
  std::vector<std::string> argv = {kSystemPython, TRELLANE_SOURCE_DIR "/tests/mail/smtp_server.py",
                                   std::to_string(port_), ServerPath(mailDir_.path())};
  if (requireAuth) argv.push_back("--require-auth");
  argv.insert(argv.end(), tlsArguments.begin(), tlsArguments.end());
  for (const auto& [user, password] : accounts) argv.push_back(user + ":" + password);
  return process_.Start(argv, port_);
}

std::string SmtpServer::Address() const { return "127.0.0.1:" + std::to_string(port_); }

std::vector<ReceivedMail> SmtpServer::Received() const {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(mailDir_.path())) {
    if (entry.path().extension() == ".eml") names.push_back(entry.path().stem().string());
  }
  // directory_iterator gives no set order, so the stems are sorted to make the order stable.
  std::sort(names.begin(), names.end());
  std::vector<ReceivedMail> mails;
  for (const std::string& name : names) {
    ReceivedMail mail;
    mail.path = mailDir_.File(name + ".eml");
    mail.content = ReadFileText(mail.path);
    std::istringstream envelope(ReadFileText(mailDir_.File(name + ".envelope")));
    for (std::string line; std::getline(envelope, line);) {
      const size_t equals = line.find('=');
      // Envelope lines without an equals sign are skipped, and keys other than the three below are
      // ignored.
      if (equals == std::string::npos) continue;
      const std::string key = line.substr(0, equals);
      const std::string value = line.substr(equals + 1);
      if (key == "mail_from") mail.mailFrom = value;
      // rcpt appears once per recipient, and the recipients are kept in file order.
      if (key == "rcpt") mail.recipients.push_back(value);
      if (key == "login") mail.login = value;
    }
    mails.push_back(mail);
  }
  return mails;
}

SmtpServer& SharedSmtpServer(const std::string& user, const std::string& password) {
  static std::map<std::pair<std::string, std::string>, std::unique_ptr<SmtpServer>> servers;
  // The first time an account is asked for, operator[] inserts an empty pointer, which the check
  // below then fills.
  std::unique_ptr<SmtpServer>& server = servers[{user, password}];
  if (!server) {
    server = std::make_unique<SmtpServer>();
    // A failed start is reported, but the server is still stored and returned, so later calls do
    // not try to start it again.
    EXPECT_TRUE(server->Start({{user, password}}, true));
  }
  return *server;
}
