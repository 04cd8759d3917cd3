#pragma once
// A CSmtp that records what its hooks are told, and lets a test decide what
// they answer.
#include <functional>
#include <string>
#include <vector>

#include "mail/smtp.h"

class RecordingSmtp : public CSmtp {
 public:
  struct Reply {
    std::string command;  // first line of the command, "<greeting>" for none
    int code;
    std::string text;
  };

  std::vector<Reply> replies;
  std::vector<int> rejections;
  std::vector<int> failures;
  // The step and reply each failure was reported with.
  std::vector<std::pair<SmtpStep, std::string>> failedAt;
  std::vector<std::pair<size_t, size_t>> progress;  // (sent, total)

  std::function<int(RecordingSmtp&, int code)> onRejected;
  std::function<int(size_t sent, size_t total)> onSendProgress;

  // The first words of every command that got a reply, in order.
  std::vector<std::string> Commands() const {
    std::vector<std::string> commands;
    for (const Reply& reply : replies) commands.push_back(reply.command);
    return commands;
  }

 protected:
  int OnRejected(int code, const std::string&) override {
    rejections.push_back(code);
    return onRejected ? onRejected(*this, code) : 0;
  }
  int OnFailure(int code, const std::string& reply) override {
    failures.push_back(code);
    failedAt.emplace_back(Step(), reply);
    return 0;
  }
  void OnReply(const char* command, int code, const std::string& text) override {
    std::string line = command == nullptr ? "<greeting>" : command;
    line = line.substr(0, line.find("\r\n"));
    replies.push_back({line, code, text});
  }
  int OnSendProgress(const char*, size_t sent, size_t total) override {
    progress.emplace_back(sent, total);
    return onSendProgress ? onSendProgress(sent, total) : 1;
  }
};
