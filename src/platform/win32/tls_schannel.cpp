// TLS for the Windows build. The Schannel client is not written yet: every
// attempt fails with a clear reason, so a server that requires TLS is
// refused, and one that merely offers it is told apart from a plain one by
// the caller's security setting, never by a silent fall back.
#include "platform/tls.h"

namespace platform {

std::unique_ptr<TlsChannel> StartTlsClient(TcpSocket&, const TlsClientOptions&, std::string* error) {
  if (error) *error = "TLS is not available in this build of the agent (no Schannel client yet)";
  return nullptr;
}

}  // namespace platform
