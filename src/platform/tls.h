#pragma once
// The client side of TLS over a connected TcpSocket, with the server's
// certificate and name checked against the system's trust store. Each
// target brings its own library behind this (OpenSSL on Linux); callers see
// only these types.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/socket.h"

namespace platform {

struct TlsClientOptions {
  // The name (or dotted address) the certificate must be made out to.
  std::string hostName;
  // A PEM file of certificates trusted beside the system's own (a site's
  // private mail server); empty for none.
  std::string extraCaFile;
  // Bounds each wait of the handshake and of every send and receive.
  uint32_t timeoutMs = 30000;
};

// An established TLS session. Its calls behave like TcpSocket's, on the
// plain text inside the session. The socket stays its owner's; it must
// outlive the channel.
class TlsChannel {
 public:
  virtual ~TlsChannel() = default;
  // The whole of data, or -1.
  virtual long Send(const void* data, size_t size) = 0;
  // Bytes received; 0 when the peer ended the session, -1 on an error.
  virtual long Receive(void* buffer, size_t size) = 0;
  // Ready also when received text waits inside the session.
  virtual WaitResult WaitReadable(uint32_t timeoutMs) = 0;
  virtual WaitResult WaitWritable(uint32_t timeoutMs) = 0;
  // Tells the peer the session ends; the socket is left open.
  virtual void Shutdown() = 0;
};

// Makes the handshake on a connected socket. Null with *error set when it
// fails; a certificate that cannot be verified gives "the server's
// certificate could not be verified: " and the reason.
std::unique_ptr<TlsChannel> StartTlsClient(TcpSocket& socket, const TlsClientOptions& options,
                                           std::string* error);

}  // namespace platform
