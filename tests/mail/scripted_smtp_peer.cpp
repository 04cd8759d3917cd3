/*
 * Plays a fixed SMTP conversation against one client over a loopback socket. The constructor opens
 * the listener and starts Play on its own thread, which accepts one connection and walks the
 * script: it checks each client line by prefix, reads whole messages where a step asks for it, and
 * sends the scripted replies. ReadLine keeps unconsumed bytes in pending_, so lines split across
 * reads, or packed into one read, come out one at a time. Lines and Mismatch join the thread
 * before they read lines_ and mismatch_, so both are read only after Play has returned.
 */
#include "scripted_smtp_peer.h"

#include <chrono>

#include "loopback_peer_socket.h"

namespace {

// Long enough for any client under test to send its next line.
constexpr int kReadTimeoutMs = 10000;

}  // namespace

ScriptedSmtpPeer::ScriptedSmtpPeer(std::vector<PeerStep> script) : script_(std::move(script)) {
  // The port is known before the thread starts, so Address can be handed to a client as soon as
  // the constructor returns.
  listener_ = loopback_peer::Listen(&port_);
  thread_ = std::thread([this] { Play(); });
}

ScriptedSmtpPeer::~ScriptedSmtpPeer() {
  // Joining first keeps Play from using either socket after it has been closed.
  if (thread_.joinable()) thread_.join();
  loopback_peer::Close(connection_);
  loopback_peer::Close(listener_);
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
  connection_ = loopback_peer::AcceptWithin(listener_, kReadTimeoutMs);
  if (connection_ < 0) {
    mismatch_ = "no client connected";
    return;
  }
  for (const PeerStep& step : script_) {
    if (!step.expect.empty()) {
      std::string line;
      if (!ReadLine(&line)) {
        mismatch_ = "connection ended before \"" + step.expect + "\"";
        return;
      }
      // This is a prefix match: "EHLO " accepts "EHLO host", and a line shorter than expect never
      // matches.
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
      // There is no pause before the first reply, so a step with a single reply sends it at once.
      if (i > 0 && step.pauseMs > 0) {
        std::this_thread::sleep_for(std::chrono::milliseconds(step.pauseMs));
      }
      Send(step.reply[i]);
    }
    if (step.close) {
      loopback_peer::Close(connection_);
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
    char buffer[4096];
    const long count = loopback_peer::ReceiveWithin(connection_, buffer, sizeof buffer, kReadTimeoutMs);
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
  loopback_peer::SendAll(connection_, text);
}
