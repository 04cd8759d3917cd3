#pragma once
// A misbehaving mail server for the cases a real one will not show: replies
// split across reads, over-long replies, a connection closed mid-message,
// odd login prompts. It accepts one connection on a loopback port and plays
// its script step by step on a thread of its own.
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

struct PeerStep {
  // The line the client must send first starts with this; empty for the
  // greeting (nothing is read).
  std::string expect;
  // Sent one after another with pauseMs between them.
  std::vector<std::string> reply;
  int pauseMs = 0;
  // Reads the message up to its final "\r\n.\r\n" before replying.
  bool readMessage = false;
  // Closes the connection after the reply (at once when there is none).
  bool close = false;
};

class ScriptedSmtpPeer {
 public:
  explicit ScriptedSmtpPeer(std::vector<PeerStep> script);
  ~ScriptedSmtpPeer();
  ScriptedSmtpPeer(const ScriptedSmtpPeer&) = delete;
  ScriptedSmtpPeer& operator=(const ScriptedSmtpPeer&) = delete;

  std::string Address() const { return "127.0.0.1:" + std::to_string(port_); }
  // Waits until the script has been played and the client has gone (or
  // the connection was closed by the script), then gives every command
  // line the client sent, in order ("<message>" for a whole message), and
  // what went against the script.
  std::vector<std::string> Lines();
  const std::string& Mismatch();

 private:
  void Play();
  bool ReadLine(std::string* line, bool record = true);
  bool ReadMessage();
  void Send(const std::string& text);

  std::vector<PeerStep> script_;
  intptr_t listener_ = -1;
  intptr_t connection_ = -1;
  int port_ = 0;
  std::string pending_;
  std::vector<std::string> lines_;
  std::string mismatch_;
  std::thread thread_;
};
