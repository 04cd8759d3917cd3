#include "platform/socket.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <vector>

namespace platform {

namespace {

bool ResolveIPv4(const std::string& host, in_addr* address) {
  if (inet_aton(host.c_str(), address) != 0) return true;
  addrinfo hints{};
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  if (getaddrinfo(host.c_str(), nullptr, &hints, &found) != 0 || found == nullptr) return false;
  *address = reinterpret_cast<const sockaddr_in*>(found->ai_addr)->sin_addr;
  freeaddrinfo(found);
  return true;
}

bool SetNonBlocking(int handle, bool nonBlocking) {
  int flags = fcntl(handle, F_GETFL, 0);
  if (flags < 0) return false;
  flags = nonBlocking ? (flags | O_NONBLOCK) : (flags & ~O_NONBLOCK);
  return fcntl(handle, F_SETFL, flags) == 0;
}

}  // namespace

uint16_t LookUpServicePort(const std::string& service, const std::string& protocol,
                           uint16_t fallback) {
  servent entry{};
  servent* found = nullptr;
  std::vector<char> scratch(4096);
  if (getservbyname_r(service.c_str(), protocol.c_str(), &entry, scratch.data(), scratch.size(),
                      &found) != 0 ||
      found == nullptr) {
    return fallback;
  }
  return ntohs(static_cast<uint16_t>(found->s_port));
}

std::string LocalComputerName() {
  std::vector<char> name(1024, '\0');
  if (gethostname(name.data(), name.size() - 1) != 0) return std::string();
  return std::string(name.data());
}

TcpSocket::~TcpSocket() { Close(); }

TcpSocket::TcpSocket(TcpSocket&& other) noexcept : handle_(other.handle_) { other.handle_ = -1; }

TcpSocket& TcpSocket::operator=(TcpSocket&& other) noexcept {
  if (this != &other) {
    Close();
    handle_ = other.handle_;
    other.handle_ = -1;
  }
  return *this;
}

bool TcpSocket::Connect(const std::string& host, uint16_t port, uint32_t timeoutMs) {
  Close();
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  if (!ResolveIPv4(host, &address.sin_addr)) return false;

  handle_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (handle_ < 0) return false;
  // Connect without blocking so the attempt can be bounded, then go back to
  // blocking transfers.
  bool connected = SetNonBlocking(handle_, true);
  if (connected &&
      connect(handle_, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    connected = errno == EINPROGRESS && WaitWritable(timeoutMs) == WaitResult::kReady;
    int error = 0;
    socklen_t length = sizeof error;
    if (connected) {
      connected = getsockopt(handle_, SOL_SOCKET, SO_ERROR, &error, &length) == 0 && error == 0;
    }
  }
  if (connected) connected = SetNonBlocking(handle_, false);
  if (!connected) Close();
  return connected;
}

long TcpSocket::Send(const void* data, size_t size) {
  if (handle_ < 0) return -1;
  ssize_t sent;
  do {
    sent = send(handle_, data, size, MSG_NOSIGNAL | MSG_DONTWAIT);
  } while (sent < 0 && errno == EINTR);
  if (sent < 0) return (errno == EAGAIN || errno == EWOULDBLOCK) ? 0 : -1;
  return static_cast<long>(sent);
}

long TcpSocket::Receive(void* buffer, size_t size) {
  if (handle_ < 0) return -1;
  ssize_t received;
  do {
    received = recv(handle_, buffer, size, 0);
  } while (received < 0 && errno == EINTR);
  return received < 0 ? -1 : static_cast<long>(received);
}

WaitResult TcpSocket::WaitReadable(uint32_t timeoutMs) { return Wait(POLLIN, timeoutMs); }

WaitResult TcpSocket::WaitWritable(uint32_t timeoutMs) { return Wait(POLLOUT, timeoutMs); }

WaitResult TcpSocket::Wait(short events, uint32_t timeoutMs) {
  if (handle_ < 0) return WaitResult::kError;
  using Clock = std::chrono::steady_clock;
  const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    int waitMs = static_cast<int>(std::max<int64_t>(0, std::min<int64_t>(left.count(), INT_MAX)));
    pollfd entry{static_cast<int>(handle_), events, 0};
    int ready = poll(&entry, 1, waitMs);
    if (ready > 0) {
      // A closed or failed connection counts as ready: the following read or
      // write reports what happened.
      return WaitResult::kReady;
    }
    if (ready == 0) return WaitResult::kTimeout;
    if (errno != EINTR) return WaitResult::kError;
  }
}

void TcpSocket::Close() {
  if (handle_ < 0) return;
  shutdown(handle_, SHUT_RDWR);
  close(handle_);
  handle_ = -1;
}

}  // namespace platform
