/*
 * Implements the POSIX side of TcpSocket and its lookups. Each failure is stored with
 * SetLastErrorCode, mapped to a Windows Sockets code where the errno has one. Connect resolves an
 * IPv4 address, connects without blocking under a poll-bounded wait, then puts the socket back in
 * blocking mode. Send never blocks, Receive blocks, and both wait helpers go through WaitFor.
 * handle_ is -1 whenever no descriptor is owned.
 */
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

#include "platform/errors.h"
#include "platform/posix/errno_code.h"

namespace platform {

namespace {

// A socket's failures carry the Windows Sockets code where there is one, so
// a log reads the same on both platforms; the rest as any other errno.
long SocketCodeFromErrno(int error) {
  switch (error) {
    case ENOTSOCK: return kErrWsaNotSocket;
    case ENETUNREACH: return kErrWsaNetUnreachable;
    case ECONNABORTED: return kErrWsaConnAborted;
    // EPIPE comes from sending on a connection the peer has closed, and it reports the same as a
    // reset.
    case ECONNRESET:
    case EPIPE: return kErrWsaConnReset;
    case ENOTCONN: return kErrWsaNotConnected;
    case ETIMEDOUT: return kErrWsaTimedOut;
    case ECONNREFUSED: return kErrWsaConnRefused;
    case EHOSTUNREACH: return kErrWsaHostUnreachable;
    default: return CodeFromErrno(error);
  }
}

bool Fail(long code) {
  SetLastErrorCode(code);
  return false;
}

bool FailWithErrno() { return Fail(SocketCodeFromErrno(errno)); }

long FailedTransfer(long code) {
  SetLastErrorCode(code);
  return -1;
}

// A dotted literal is taken by inet_aton with no lookup. Otherwise the first AF_INET result is
// used, and any lookup failure reports host-not-found whatever getaddrinfo's reason was.
bool ResolveIPv4(const std::string& host, in_addr* address) {
  if (inet_aton(host.c_str(), address) != 0) return true;
  addrinfo hints{};
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  if (getaddrinfo(host.c_str(), nullptr, &hints, &found) != 0 || found == nullptr) {
    return Fail(kErrWsaHostNotFound);
  }
  *address = reinterpret_cast<const sockaddr_in*>(found->ai_addr)->sin_addr;
  // The address is copied out before the list is freed, because ai_addr points into that list.
  freeaddrinfo(found);
  return true;
}

bool SetNonBlocking(int handle, bool nonBlocking) {
  int flags = fcntl(handle, F_GETFL, 0);
  if (flags < 0) return FailWithErrno();
  flags = nonBlocking ? (flags | O_NONBLOCK) : (flags & ~O_NONBLOCK);
  // The || returns true on success, and on failure sets the code and returns false.
  return fcntl(handle, F_SETFL, flags) == 0 || FailWithErrno();
}

WaitResult WaitFor(int handle, short events, uint32_t timeoutMs) {
  if (handle < 0) {
    SetLastErrorCode(kErrWsaNotSocket);
    return WaitResult::kError;
  }
  using Clock = std::chrono::steady_clock;
  // The deadline is fixed once, so retries after EINTR do not extend the wait: with a 100 ms
  // bound, an interruption at 70 ms leaves 30 ms for the next poll.
  const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    // poll takes an int, and a negative value would wait forever, so the remaining time is clamped
    // to 0..INT_MAX.
    int waitMs = static_cast<int>(std::max<int64_t>(0, std::min<int64_t>(left.count(), INT_MAX)));
    pollfd entry{handle, events, 0};
    int ready = poll(&entry, 1, waitMs);
    if (ready > 0) {
      // A closed or failed connection counts as ready: the following read or
      // write reports what happened.
      return WaitResult::kReady;
    }
    if (ready == 0) return WaitResult::kTimeout;
    if (errno != EINTR) {
      SetLastErrorCode(SocketCodeFromErrno(errno));
      return WaitResult::kError;
    }
  }
}

bool FinishConnect(int handle, const sockaddr_in& address, uint32_t timeoutMs) {
  if (connect(handle, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) return true;
  // EINPROGRESS is the expected answer from a non-blocking connect; any other errno is a failure
  // right away.
  if (errno != EINPROGRESS) return FailWithErrno();
  switch (WaitFor(handle, POLLOUT, timeoutMs)) {
    case WaitResult::kReady: break;
    case WaitResult::kTimeout: return Fail(kErrWsaTimedOut);
    // WaitFor has already set the error code.
    case WaitResult::kError: return false;
  }
  int error = 0;
  socklen_t length = sizeof error;
  // Once the socket is writable, SO_ERROR holds the outcome of the pending connect.
  if (getsockopt(handle, SOL_SOCKET, SO_ERROR, &error, &length) != 0) return FailWithErrno();
  return error == 0 || Fail(SocketCodeFromErrno(error));
}

}  // namespace

uint16_t LookUpServicePort(const std::string& service, const std::string& protocol,
                           uint16_t fallback) {
  servent entry{};
  servent* found = nullptr;
  // Scratch holds the strings the reentrant lookup points into. s_port is in network byte order,
  // hence the ntohs below.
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
  // The buffer is zero-filled and the call is given one byte less, so the name stays terminated
  // even if it is cut short.
  if (gethostname(name.data(), name.size() - 1) != 0) {
    SetLastErrorCode(CodeFromErrno(errno));
    return std::string();
  }
  return std::string(name.data());
}

TcpSocket::~TcpSocket() { Close(); }

// The source is left at -1 so its destructor does not close the moved descriptor.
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

  // SOCK_CLOEXEC keeps the descriptor out of programs started with exec.
  handle_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (handle_ < 0) return FailWithErrno();
  // Connect without blocking so the attempt can be bounded, then go back to
  // blocking transfers.
  bool connected = SetNonBlocking(handle_, true) && FinishConnect(handle_, address, timeoutMs) &&
                   SetNonBlocking(handle_, false);
  if (!connected) {
    // The failure's code is saved around Close and restored, so the caller sees why the connect
    // failed.
    long error = LastErrorCode();
    Close();
    SetLastErrorCode(error);
  }
  return connected;
}

long TcpSocket::Send(const void* data, size_t size) {
  if (handle_ < 0) return FailedTransfer(kErrWsaNotSocket);
  ssize_t sent;
  do {
    // MSG_DONTWAIT keeps this call from blocking although the socket is blocking. MSG_NOSIGNAL
    // turns a gone peer into EPIPE instead of SIGPIPE.
    sent = send(handle_, data, size, MSG_NOSIGNAL | MSG_DONTWAIT);
  } while (sent < 0 && errno == EINTR);
  if (sent >= 0) return static_cast<long>(sent);
  // A full send buffer is reported as 0 bytes sent, not as an error.
  if (errno == EAGAIN || errno == EWOULDBLOCK) return 0;
  return FailedTransfer(SocketCodeFromErrno(errno));
}

long TcpSocket::Receive(void* buffer, size_t size) {
  if (handle_ < 0) return FailedTransfer(kErrWsaNotSocket);
  ssize_t received;
  do {
    // This call blocks on the socket; a bounded caller waits with WaitReadable first.
    received = recv(handle_, buffer, size, 0);
  } while (received < 0 && errno == EINTR);
  return received < 0 ? FailedTransfer(SocketCodeFromErrno(errno)) : static_cast<long>(received);
}

WaitResult TcpSocket::WaitReadable(uint32_t timeoutMs) { return Wait(POLLIN, timeoutMs); }

WaitResult TcpSocket::WaitWritable(uint32_t timeoutMs) { return Wait(POLLOUT, timeoutMs); }

WaitResult TcpSocket::Wait(short events, uint32_t timeoutMs) {
  return WaitFor(static_cast<int>(handle_), events, timeoutMs);
}

void TcpSocket::Close() {
  if (handle_ < 0) return;
  shutdown(handle_, SHUT_RDWR);
  close(handle_);
  // Resetting to -1 makes a second Close, and the destructor after Close, do nothing.
  handle_ = -1;
}

}  // namespace platform
