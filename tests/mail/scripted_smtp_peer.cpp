#include "scripted_smtp_peer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>

namespace {

// Long enough for any client under test to send its next line.
constexpr int kReadTimeoutMs = 10000;

}  // namespace

ScriptedSmtpPeer::ScriptedSmtpPeer(std::vector<PeerStep> script) : script_(std::move(script)) {
  listener_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address);
  listen(listener_, 1);
  socklen_t length = sizeof address;
  getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
  port_ = ntohs(address.sin_port);
  thread_ = std::thread([this] { Play(); });
}

ScriptedSmtpPeer::~ScriptedSmtpPeer() {
  if (thread_.joinable()) thread_.join();
  if (connection_ >= 0) close(connection_);
  close(listener_);
}

std::vector<std::string> ScriptedSmtpPeer::Lines() {
  if (thread_.joinable()) thread_.join();
  return lines_;
}

const std::string& ScriptedSmtpPeer::Mismatch() {
  if (thread_.joinable()) thread_.join();
  return mismatch_;
}

void ScriptedSmtpPeer::Play() {
  pollfd waiting{listener_, POLLIN, 0};
  if (poll(&waiting, 1, kReadTimeoutMs) != 1) {
    mismatch_ = "no client connected";
    return;
  }
  connection_ = accept(listener_, nullptr, nullptr);
  for (const PeerStep& step : script_) {
    if (!step.expect.empty()) {
      std::string line;
      if (!ReadLine(&line)) {
        mismatch_ = "connection ended before \"" + step.expect + "\"";
        return;
      }
      if (line.compare(0, step.expect.size(), step.expect) != 0) {
        mismatch_ = "expected \"" + step.expect + "\", got \"" + line + "\"";
        return;
      }
    }
    if (step.readMessage && !ReadMessage()) {
      mismatch_ = "connection ended inside the message";
      return;
    }
    for (size_t i = 0; i < step.reply.size(); ++i) {
      if (i > 0 && step.pauseMs > 0) {
        std::this_thread::sleep_for(std::chrono::milliseconds(step.pauseMs));
      }
      Send(step.reply[i]);
    }
    if (step.close) {
      close(connection_);
      connection_ = -1;
      return;
    }
  }
  // Whatever the client sends after the script (QUIT, say) is recorded
  // until it hangs up; a QUIT is answered so the client need not wait.
  for (std::string line; ReadLine(&line);) {
    if (line == "QUIT") Send("221 Bye\r\n");
  }
}

bool ScriptedSmtpPeer::ReadLine(std::string* line, bool record) {
  for (;;) {
    const size_t end = pending_.find("\r\n");
    if (end != std::string::npos) {
      *line = pending_.substr(0, end);
      pending_.erase(0, end + 2);
      if (record) lines_.push_back(*line);
      return true;
    }
    pollfd readable{connection_, POLLIN, 0};
    if (poll(&readable, 1, kReadTimeoutMs) != 1) return false;
    char buffer[4096];
    const ssize_t count = recv(connection_, buffer, sizeof buffer, 0);
    if (count <= 0) return false;
    pending_.append(buffer, static_cast<size_t>(count));
  }
}

bool ScriptedSmtpPeer::ReadMessage() {
  for (std::string line; ReadLine(&line, false);) {
    if (line == ".") {
      lines_.push_back("<message>");
      return true;
    }
  }
  return false;
}

void ScriptedSmtpPeer::Send(const std::string& text) {
  send(connection_, text.data(), text.size(), MSG_NOSIGNAL);
}
