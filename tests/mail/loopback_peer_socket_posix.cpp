#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include "loopback_peer_socket.h"

namespace loopback_peer {

namespace {

bool WaitReadable(int socket, int timeoutMs) {
  pollfd waiting{socket, POLLIN, 0};
  // poll returns 1 when the single descriptor is ready, 0 on timeout and -1 on error, so only 1
  // counts as readable.
  return poll(&waiting, 1, timeoutMs) == 1;
}

}  // namespace

Socket Listen(int* port) {
  const int listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  // sin_port stays 0 from the zeroed struct, which asks the system to pick a free port.
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address);
  listen(listener, 1);
  socklen_t length = sizeof address;
  // getsockname reports the port that bind picked; it comes back in network order, hence ntohs.
  getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);
  *port = ntohs(address.sin_port);
  return listener;
}

Socket AcceptWithin(Socket listener, int timeoutMs) {
  if (!WaitReadable(static_cast<int>(listener), timeoutMs)) return -1;
  return accept4(static_cast<int>(listener), nullptr, nullptr, SOCK_CLOEXEC);
}

long ReceiveWithin(Socket connection, char* buffer, size_t size, int timeoutMs) {
  if (!WaitReadable(static_cast<int>(connection), timeoutMs)) return 0;
  return recv(static_cast<int>(connection), buffer, size, 0);
}

void SendAll(Socket connection, const std::string& text) {
  for (size_t sent = 0; sent < text.size();) {
    // A client that has gone away gives an error here, never a signal.
    const ssize_t count = send(static_cast<int>(connection), text.data() + sent, text.size() - sent, MSG_NOSIGNAL);
    // A zero or negative count ends the loop, and whatever remains is left unsent.
    if (count <= 0) return;
    sent += static_cast<size_t>(count);
  }
}

void Close(Socket socket) {
  if (socket >= 0) close(static_cast<int>(socket));
}

}  // namespace loopback_peer
