#pragma once
// The few socket calls a test peer that plays a server needs: listen on a
// free loopback port, accept one client, and exchange bytes with it under
// bounded waits. The client side goes through the agent's own TcpSocket;
// this is the other end, which the agent never has to be.
#include <cstddef>
#include <cstdint>
#include <string>

namespace loopback_peer {

// A descriptor, or a SOCKET where the system hands those out; -1 for none.
using Socket = intptr_t;

// Listens on 127.0.0.1 at a port the system picks, and names it in *port.
Socket Listen(int* port);
// The client that connects within timeoutMs, or -1.
Socket AcceptWithin(Socket listener, int timeoutMs);
// Bytes read into buffer once some arrive within timeoutMs; 0 or less when
// none came in time, the client hung up or the connection failed.
long ReceiveWithin(Socket connection, char* buffer, size_t size, int timeoutMs);
// Sends all of text, or as much as the client still takes.
void SendAll(Socket connection, const std::string& text);
void Close(Socket socket);

}  // namespace loopback_peer
