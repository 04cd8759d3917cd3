#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>

#include "fuzz_check.h"
#include "reply_peer.h"

namespace {

// The client under test waits at most a second for a reply; the peer waits
// longer for its next line, so it never gives up first.
constexpr int kReadTimeoutMs = 5000;

bool ReadMore(int connection, std::string* pending) {
  pollfd readable{connection, POLLIN, 0};
  if (poll(&readable, 1, kReadTimeoutMs) != 1) return false;
  char buffer[4096];
  ssize_t count = recv(connection, buffer, sizeof buffer, 0);
  if (count <= 0) return false;
  pending->append(buffer, static_cast<size_t>(count));
  return true;
}

// Takes the next line (without its CR LF) out of *pending, reading as needed.
bool ReadLine(int connection, std::string* pending, std::string* line) {
  for (;;) {
    size_t end = pending->find("\r\n");
    if (end != std::string::npos) {
      *line = pending->substr(0, end);
      pending->erase(0, end + 2);
      return true;
    }
    if (!ReadMore(connection, pending)) return false;
  }
}

// Whether the text holds a last reply line (one whose code is not followed
// by '-') ended by a line feed; until it does, a client waits for more.
bool HoldsWholeReply(const std::string& text) {
  size_t lineStart = 0;
  for (size_t lf = text.find('\n'); lf != std::string::npos; lf = text.find('\n', lineStart)) {
    if (!(lf - lineStart > 3 && text[lineStart + 3] == '-')) return true;
    lineStart = lf + 1;
  }
  return false;
}

}  // namespace

std::vector<std::string> RepliesFrom(const uint8_t* data, size_t size) {
  std::vector<std::string> replies(1);
  for (size_t i = 0; i < size; ++i) {
    if (data[i] == 0) {
      replies.emplace_back();
    } else {
      replies.back().push_back(static_cast<char>(data[i]));
    }
  }
  return replies;
}

ReplyPeer::ReplyPeer() {
  listener_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  FUZZ_CHECK(bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0);
  FUZZ_CHECK(listen(listener_, 1) == 0);
  socklen_t length = sizeof address;
  getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
  port_ = ntohs(address.sin_port);
}

ReplyPeer::~ReplyPeer() {
  Finish();
  close(listener_);
}

void ReplyPeer::Start(std::vector<std::string> replies) {
  replies_ = std::move(replies);
  thread_ = std::thread([this] {
    pollfd waiting{listener_, POLLIN, 0};
    if (poll(&waiting, 1, kReadTimeoutMs) != 1) return;
    int connection = accept(listener_, nullptr, nullptr);
    if (connection < 0) return;
    Serve(connection);
    close(connection);
  });
}

void ReplyPeer::Finish() {
  if (thread_.joinable()) thread_.join();
}

void ReplyPeer::Serve(int connection) {
  std::string pending, line;
  size_t next = 0;
  // Sends replies until one is whole, so the client never waits out its
  // time-out for the rest of a reply the input cut short.
  auto sendReply = [&]() {
    std::string sent;
    while (next < replies_.size() && !HoldsWholeReply(sent)) {
      const std::string& reply = replies_[next++];
      send(connection, reply.data(), reply.size(), MSG_NOSIGNAL);
      sent += reply;
    }
    return sent;
  };
  sendReply();
  while (next < replies_.size() && ReadLine(connection, &pending, &line)) {
    std::string reply = sendReply();
    if (line == "DATA" && reply.compare(0, 3, "354") == 0) {
      while (ReadLine(connection, &pending, &line) && line != ".") {
      }
      sendReply();
    }
  }
  // Out of replies: the client reads the end of the stream; its remaining
  // lines are read and dropped until it hangs up.
  shutdown(connection, SHUT_WR);
  while (ReadMore(connection, &pending)) pending.clear();
}
