#include <winsock2.h>
#include <windows.h>

#include "../loopback_peer_socket.h"

namespace loopback_peer {

namespace {

void EnsureWinsock() {
  // The static local runs WSAStartup once per process, however many times Listen is called.
  static const bool started = [] {
    WSADATA data{};
    return WSAStartup(MAKEWORD(2, 2), &data) == 0;
  }();
  (void)started;
}

SOCKET AsSocket(Socket socket) { return static_cast<SOCKET>(socket); }

bool WaitReadable(Socket socket, int timeoutMs) {
  fd_set readable;
  FD_ZERO(&readable);
  FD_SET(AsSocket(socket), &readable);
  // Milliseconds are split into seconds and microseconds: 2500 gives 2 s and 500000 us.
  timeval timeout{timeoutMs / 1000, (timeoutMs % 1000) * 1000};
  // The first argument is ignored by Winsock.
  return select(0, &readable, nullptr, nullptr, &timeout) == 1;
}

}  // namespace

Socket Listen(int* port) {
  EnsureWinsock();
  const SOCKET listener = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // The zero port left by value-initialisation lets the system choose one, which getsockname then
  // reads back.
  bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address);
  listen(listener, 1);
  int length = sizeof address;
  getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);
  *port = ntohs(address.sin_port);
  return static_cast<Socket>(listener);
}

Socket AcceptWithin(Socket listener, int timeoutMs) {
  if (!WaitReadable(listener, timeoutMs)) return -1;
  const SOCKET connection = accept(AsSocket(listener), nullptr, nullptr);
  return connection == INVALID_SOCKET ? -1 : static_cast<Socket>(connection);
}

long ReceiveWithin(Socket connection, char* buffer, size_t size, int timeoutMs) {
  // Returns 0 on a timeout, the same value recv gives when the peer has closed.
  if (!WaitReadable(connection, timeoutMs)) return 0;
  return recv(AsSocket(connection), buffer, static_cast<int>(size), 0);
}

void SendAll(Socket connection, const std::string& text) {
  for (size_t sent = 0; sent < text.size();) {
    const int count = send(AsSocket(connection), text.data() + sent, static_cast<int>(text.size() - sent), 0);
    // A failed or zero-byte send ends the loop and leaves the rest unsent.
    if (count <= 0) return;
    sent += static_cast<size_t>(count);
  }
}

void Close(Socket socket) {
  if (socket >= 0) closesocket(AsSocket(socket));
}

}  // namespace loopback_peer
