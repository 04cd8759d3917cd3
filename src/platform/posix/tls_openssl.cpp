// TLS through OpenSSL. The session reads and writes memory buffers that
// this file moves through the TcpSocket, so every wait keeps the socket's
// bounds and the socket needs no OpenSSL of its own.
#include <arpa/inet.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>

#include "platform/tls.h"

namespace platform {

namespace {

constexpr size_t kTransferPiece = 16 * 1024;

struct ContextFree {
  void operator()(SSL_CTX* context) const { SSL_CTX_free(context); }
};
struct SessionFree {
  void operator()(SSL* session) const { SSL_free(session); }
};

bool IsDottedAddress(const std::string& host) {
  in_addr address{};
  return inet_pton(AF_INET, host.c_str(), &address) == 1;
}

std::string LastOpenSslError() {
  const unsigned long code = ERR_peek_last_error();
  ERR_clear_error();
  if (code == 0) return "the connection ended during the handshake";
  char text[256];
  ERR_error_string_n(code, text, sizeof text);
  const char* reason = ERR_reason_error_string(code);
  return reason != nullptr ? reason : text;
}

class OpenSslChannel : public TlsChannel {
 public:
  OpenSslChannel(TcpSocket& socket, uint32_t timeoutMs) : socket_(socket), timeoutMs_(timeoutMs) {}

  bool Handshake(const TlsClientOptions& options, std::string* error) {
    context_.reset(SSL_CTX_new(TLS_client_method()));
    if (!context_) return Failed("the TLS library could not be set up: " + LastOpenSslError(), error);
    SSL_CTX_set_min_proto_version(context_.get(), TLS1_2_VERSION);
    // The system's store, from OpenSSL's default paths, which honour
    // SSL_CERT_FILE and SSL_CERT_DIR.
    SSL_CTX_set_default_verify_paths(context_.get());
    if (!options.extraCaFile.empty() &&
        SSL_CTX_load_verify_locations(context_.get(), options.extraCaFile.c_str(), nullptr) != 1) {
      return Failed("the CA certificate file \"" + options.extraCaFile +
                        "\" could not be read: " + LastOpenSslError(),
                    error);
    }
    SSL_CTX_set_verify(context_.get(), SSL_VERIFY_PEER, nullptr);

    session_.reset(SSL_new(context_.get()));
    if (!session_) return Failed("the TLS library could not be set up: " + LastOpenSslError(), error);
    X509_VERIFY_PARAM* check = SSL_get0_param(session_.get());
    if (IsDottedAddress(options.hostName)) {
      X509_VERIFY_PARAM_set1_ip_asc(check, options.hostName.c_str());
    } else {
      X509_VERIFY_PARAM_set_hostflags(check, X509_CHECK_FLAG_NO_PARTIAL_WILDCARDS);
      SSL_set1_host(session_.get(), options.hostName.c_str());
      SSL_set_tlsext_host_name(session_.get(), options.hostName.c_str());
    }
    incoming_ = BIO_new(BIO_s_mem());
    outgoing_ = BIO_new(BIO_s_mem());
    SSL_set_bio(session_.get(), incoming_, outgoing_);
    SSL_set_connect_state(session_.get());

    for (;;) {
      const int result = SSL_do_handshake(session_.get());
      if (!SendOutgoing()) return Failed("the connection was lost during the TLS handshake", error);
      if (result == 1) return true;
      const int reason = SSL_get_error(session_.get(), result);
      if (reason == SSL_ERROR_WANT_READ && ReceiveIncoming()) continue;
      const long verified = SSL_get_verify_result(session_.get());
      if (verified != X509_V_OK) {
        ERR_clear_error();
        return Failed(std::string("the server's certificate could not be verified: ") +
                          X509_verify_cert_error_string(verified),
                      error);
      }
      return Failed("the TLS handshake failed: " + LastOpenSslError(), error);
    }
  }

  long Send(const void* data, size_t size) override {
    if (size == 0) return 0;
    const int written = SSL_write(session_.get(), data, static_cast<int>(size));
    if (written <= 0 || !SendOutgoing()) return -1;
    return written;
  }

  long Receive(void* buffer, size_t size) override {
    for (;;) {
      const int read = SSL_read(session_.get(), buffer, static_cast<int>(size));
      if (read > 0) return read;
      const int reason = SSL_get_error(session_.get(), read);
      if (reason == SSL_ERROR_ZERO_RETURN) return 0;
      if (reason != SSL_ERROR_WANT_READ) return -1;
      if (!SendOutgoing()) return -1;
      if (!ReceiveIncoming()) return peerClosed_ ? 0 : -1;
    }
  }

  // Ready only when text (or the session's end) can be read: records that
  // carry none, such as the session tickets sent after the handshake, are
  // taken in here, so a reader is never left waiting on them.
  WaitResult WaitReadable(uint32_t timeoutMs) override {
    using Clock = std::chrono::steady_clock;
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
      if (HasReadableText()) return WaitResult::kReady;
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
      const WaitResult wait = socket_.WaitReadable(static_cast<uint32_t>(std::max<int64_t>(0, left.count())));
      if (wait != WaitResult::kReady) return wait;
      // A closed or failed connection is for Receive to report.
      if (!ReceiveIncoming()) return WaitResult::kReady;
    }
  }

  WaitResult WaitWritable(uint32_t timeoutMs) override { return socket_.WaitWritable(timeoutMs); }

  void Shutdown() override {
    if (session_ && SSL_is_init_finished(session_.get())) {
      SSL_shutdown(session_.get());
      SendOutgoing();
    }
  }

 private:
  static bool Failed(const std::string& text, std::string* error) {
    *error = text;
    return false;
  }

  // Whether a read would bring text or the session's end without waiting.
  bool HasReadableText() {
    char byte;
    const int peeked = SSL_peek(session_.get(), &byte, 1);
    if (peeked > 0) return true;
    const int reason = SSL_get_error(session_.get(), peeked);
    ERR_clear_error();
    SendOutgoing();
    return reason != SSL_ERROR_WANT_READ;
  }

  // Hands everything the session has written to the network.
  bool SendOutgoing() {
    char piece[kTransferPiece];
    for (;;) {
      const int pending = BIO_read(outgoing_, piece, sizeof piece);
      if (pending <= 0) return true;
      for (int sent = 0; sent < pending;) {
        if (socket_.WaitWritable(timeoutMs_) != WaitResult::kReady) return false;
        const long count = socket_.Send(piece + sent, static_cast<size_t>(pending - sent));
        if (count < 0) return false;
        sent += static_cast<int>(count);
      }
    }
  }

  // Gives the session what the network brought, waiting for it within the
  // time-out.
  bool ReceiveIncoming() {
    if (socket_.WaitReadable(timeoutMs_) != WaitResult::kReady) return false;
    char piece[kTransferPiece];
    const long count = socket_.Receive(piece, sizeof piece);
    if (count <= 0) {
      peerClosed_ = count == 0;
      return false;
    }
    return BIO_write(incoming_, piece, static_cast<int>(count)) == count;
  }

  TcpSocket& socket_;
  uint32_t timeoutMs_;
  std::unique_ptr<SSL_CTX, ContextFree> context_;
  std::unique_ptr<SSL, SessionFree> session_;
  BIO* incoming_ = nullptr;  // owned by the session
  BIO* outgoing_ = nullptr;
  bool peerClosed_ = false;
};

}  // namespace

std::unique_ptr<TlsChannel> StartTlsClient(TcpSocket& socket, const TlsClientOptions& options,
                                           std::string* error) {
  auto channel = std::make_unique<OpenSslChannel>(socket, options.timeoutMs);
  if (!channel->Handshake(options, error)) return nullptr;
  return channel;
}

}  // namespace platform
