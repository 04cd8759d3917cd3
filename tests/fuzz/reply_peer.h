#pragma once
// A mail server whose replies come from the fuzz input: it accepts one
// connection on a loopback port, sends the first reply as the greeting and
// one more reply for each command line it reads (taking a message after a
// DATA it answered with 354), then hangs up its side once the replies are
// spent.
#include <string>
#include <thread>
#include <vector>

class ReplyPeer {
 public:
  ReplyPeer();
  ~ReplyPeer();
  ReplyPeer(const ReplyPeer&) = delete;
  ReplyPeer& operator=(const ReplyPeer&) = delete;

  std::string Address() const { return "127.0.0.1:" + std::to_string(port_); }
  // Serves one connection with these replies on a thread of its own.
  void Start(std::vector<std::string> replies);
  // Waits until the client has gone.
  void Finish();

 private:
  void Serve(int connection);
  int listener_ = -1;
  int port_ = 0;
  std::vector<std::string> replies_;
  std::thread thread_;
};

// The input cut at its zero bytes, each piece one reply.
std::vector<std::string> RepliesFrom(const uint8_t* data, size_t size);
