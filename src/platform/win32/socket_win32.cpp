/*
 * IPv4 TCP client sockets over Winsock, which the first call that needs it starts. A handle of -1
 * means closed. Connect makes the socket non-blocking only while it connects, so the attempt can
 * be bounded through Wait; Send never waits and Receive blocks. Wait relies on select for
 * readiness and for failed connects.
 */
#include "platform/socket.h"

#include <algorithm>
#include <chrono>
#include <vector>

#include "platform/win32/windows_api.h"

namespace platform {

namespace {

// Winsock is started once for the process and left running until it ends.
bool StartWinsock() {
  // The static is set up once, even across threads, and a failed start is kept, so every later
  // call fails without trying again.
  static const bool started = [] {
    WSADATA data{};
    return WSAStartup(MAKEWORD(2, 2), &data) == 0;
  }();
  return started;
}

SOCKET AsSocket(intptr_t handle) { return static_cast<SOCKET>(handle); }

bool ResolveIPv4(const std::string& host, in_addr* address) {
  // An address written as numbers needs no lookup; for a name only the first address found is
  // used.
  if (inet_pton(AF_INET, host.c_str(), address) == 1) return true;
  addrinfo hints{};
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  if (getaddrinfo(host.c_str(), nullptr, &hints, &found) != 0 || found == nullptr) return false;
  *address = reinterpret_cast<const sockaddr_in*>(found->ai_addr)->sin_addr;
  freeaddrinfo(found);
  return true;
}

bool SetNonBlocking(SOCKET socket, bool nonBlocking) {
  u_long mode = nonBlocking ? 1 : 0;
  return ioctlsocket(socket, FIONBIO, &mode) == 0;
}

constexpr short kReadable = 1;
constexpr short kWritable = 2;

}  // namespace

uint16_t LookUpServicePort(const std::string& service, const std::string& protocol, uint16_t fallback) {
  if (!StartWinsock()) return fallback;
  // Winsock keeps the entry per thread.
  const servent* found = getservbyname(service.c_str(), protocol.c_str());
  if (!found) return fallback;
  // The port comes in network byte order.
  return ntohs(static_cast<uint16_t>(found->s_port));
}

std::string LocalComputerName() {
  if (!StartWinsock()) return std::string();
  std::vector<char> name(1024, '\0');
  // One byte less than the buffer is offered, so a zero always ends the name.
  if (gethostname(name.data(), static_cast<int>(name.size() - 1)) != 0) return std::string();
  return std::string(name.data());
}

TcpSocket::~TcpSocket() { Close(); }

// The source is left at -1, so its destructor closes nothing.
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
  if (!StartWinsock()) return false;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  if (!ResolveIPv4(host, &address.sin_addr)) return false;

  SOCKET socket = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  if (socket == INVALID_SOCKET) return false;
  // The socket is not handed to child processes that inherit handles, such as the restarted
  // program.
  SetHandleInformation(reinterpret_cast<HANDLE>(socket), HANDLE_FLAG_INHERIT, 0);
  handle_ = static_cast<intptr_t>(socket);
  // Connect without blocking so the attempt can be bounded, then go back to
  // blocking transfers.
  bool connected = SetNonBlocking(socket, true);
  if (connected && connect(socket, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    // A non-blocking connect normally reports WSAEWOULDBLOCK. A writable socket within the timeout
    // means the attempt finished, and SO_ERROR tells whether it succeeded. Any failure closes the
    // socket.
    connected = WSAGetLastError() == WSAEWOULDBLOCK && WaitWritable(timeoutMs) == WaitResult::kReady;
    int error = 0;
    int length = sizeof error;
    if (connected) {
      connected = getsockopt(socket, SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&error), &length) == 0 &&
                  error == 0;
    }
  }
  if (connected) connected = SetNonBlocking(socket, false);
  if (!connected) Close();
  return connected;
}

long TcpSocket::Send(const void* data, size_t size) {
  if (handle_ < 0) return -1;
  SOCKET socket = AsSocket(handle_);
  // Winsock has no per-call "don't wait": the socket is made non-blocking
  // for this one send.
  if (!SetNonBlocking(socket, true)) return -1;
  // A size above the int range is cut to one chunk; callers must loop over partial counts.
  int chunk = static_cast<int>(std::min<size_t>(size, 0x7FFFFFFF));
  int sent = send(socket, static_cast<const char*>(data), chunk, 0);
  int error = sent == SOCKET_ERROR ? WSAGetLastError() : 0;
  SetNonBlocking(socket, false);
  // A full send buffer gives 0 rather than an error, so 0 means try again later.
  if (sent == SOCKET_ERROR) return error == WSAEWOULDBLOCK ? 0 : -1;
  return sent;
}

long TcpSocket::Receive(void* buffer, size_t size) {
  if (handle_ < 0) return -1;
  int chunk = static_cast<int>(std::min<size_t>(size, 0x7FFFFFFF));
  int received = recv(AsSocket(handle_), static_cast<char*>(buffer), chunk, 0);
  // As with recv, 0 means the peer closed the connection.
  return received == SOCKET_ERROR ? -1 : received;
}

WaitResult TcpSocket::WaitReadable(uint32_t timeoutMs) { return Wait(kReadable, timeoutMs); }

WaitResult TcpSocket::WaitWritable(uint32_t timeoutMs) { return Wait(kWritable, timeoutMs); }

// select rather than WSAPoll: WSAPoll does not report a connection attempt
// that failed. A failed connect shows in the exception set.
WaitResult TcpSocket::Wait(short events, uint32_t timeoutMs) {
  if (handle_ < 0) return WaitResult::kError;
  SOCKET socket = AsSocket(handle_);
  fd_set readable, writable, failed;
  FD_ZERO(&readable);
  FD_ZERO(&writable);
  FD_ZERO(&failed);
  // Any value other than kReadable waits for writing.
  if (events == kReadable) {
    FD_SET(socket, &readable);
  } else {
    FD_SET(socket, &writable);
    FD_SET(socket, &failed);
  }
  timeval timeout{};
  timeout.tv_sec = static_cast<long>(timeoutMs / 1000);
  // 2500 ms becomes 2 s and 500000 µs.
  timeout.tv_usec = static_cast<long>((timeoutMs % 1000) * 1000);
  // Winsock ignores the first argument.
  int ready = select(0, &readable, &writable, &failed, &timeout);
  if (ready > 0) return WaitResult::kReady;
  if (ready == 0) return WaitResult::kTimeout;
  return WaitResult::kError;
}

void TcpSocket::Close() {
  if (handle_ < 0) return;
  SOCKET socket = AsSocket(handle_);
  // Both directions are shut down before the handle is released.
  shutdown(socket, SD_BOTH);
  closesocket(socket);
  handle_ = -1;
}

}  // namespace platform
