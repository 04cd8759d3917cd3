#pragma once
// A blocking IPv4 TCP connection with bounded waits, as the mail client uses
// it. Every wait takes a time-out so that a silent or unreachable peer can
// never hold the calling thread for longer than its caller allows.
#include <cstddef>
#include <cstdint>
#include <string>

namespace platform {

// The port of a service in the system's services database ("smtp", "tcp"
// gives 25), in host byte order; fallback when the service is unknown.
uint16_t LookUpServicePort(const std::string& service, const std::string& protocol,
                           uint16_t fallback);

// This computer's network name; empty when it cannot be read.
std::string LocalComputerName();

enum class WaitResult { kReady, kTimeout, kError };

class TcpSocket {
 public:
  TcpSocket() = default;
  ~TcpSocket();
  TcpSocket(const TcpSocket&) = delete;
  TcpSocket& operator=(const TcpSocket&) = delete;
  TcpSocket(TcpSocket&& other) noexcept;
  TcpSocket& operator=(TcpSocket&& other) noexcept;

  // Resolves host (a dotted IPv4 address, or a name whose first IPv4
  // address is used) and connects to it, waiting at most timeoutMs for the
  // connection to be made. An open socket is closed first.
  bool Connect(const std::string& host, uint16_t port, uint32_t timeoutMs);
  bool IsOpen() const { return handle_ >= 0; }

  // Hands as many bytes to the network as fit without waiting: the count
  // (0 when none fit right now), or -1. Wait for WaitWritable between calls.
  // A peer that has gone away gives -1, never a signal.
  long Send(const void* data, size_t size);
  // Bytes received; 0 when the peer closed the connection, -1 on an error.
  long Receive(void* buffer, size_t size);

  WaitResult WaitReadable(uint32_t timeoutMs);
  WaitResult WaitWritable(uint32_t timeoutMs);

  // Shuts the connection down in both directions and releases the socket.
  void Close();

 private:
  WaitResult Wait(short events, uint32_t timeoutMs);
  // A descriptor, or a SOCKET (64 bits on Windows); -1 when closed.
  intptr_t handle_ = -1;
};

}  // namespace platform
