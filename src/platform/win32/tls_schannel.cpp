// TLS through Schannel (SSPI). The session works on memory buffers that
// this file moves through the TcpSocket, so every wait keeps the socket's
// bounds. Schannel is told to leave the server's certificate alone; it is
// checked here after the handshake, so that a site's own CA file can be
// trusted beside the system's store and a refusal reads as on Linux.
#include "platform/win32/windows_api.h"

#define SECURITY_WIN32
#include <schannel.h>
#include <security.h>
#include <wincrypt.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/errors.h"
#include "platform/tls.h"
#include "platform/win32/tls_schannel_verify.h"

namespace platform {

namespace {

constexpr size_t kTransferPiece = 16 * 1024;
constexpr DWORD kContextRequests = ISC_REQ_SEQUENCE_DETECT | ISC_REQ_REPLAY_DETECT |
                                   ISC_REQ_CONFIDENTIALITY | ISC_REQ_ALLOCATE_MEMORY |
                                   ISC_REQ_STREAM | ISC_REQ_EXTENDED_ERROR |
                                   ISC_REQ_MANUAL_CRED_VALIDATION;

std::wstring WideText(const std::string& text) {
  if (text.empty()) return std::wstring();
  const int length = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring wide(static_cast<size_t>(length), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(), length);
  return wide;
}

bool IsDottedAddress(const std::string& host) {
  in_addr address{};
  return inet_pton(AF_INET, host.c_str(), &address) == 1;
}

// Schannel's status as the user reads it.
std::string StatusText(SECURITY_STATUS status) { return ErrorMessage(static_cast<long>(status)); }

// Whether data can begin a TLS record: a known content type, then major
// version 3. A plain server's greeting is told apart at once, where
// Schannel would read a length from its text and wait for that much.
bool CanBeTlsRecord(const std::vector<char>& data) {
  if (data.empty()) return true;
  const auto type = static_cast<unsigned char>(data[0]);
  if (type < 20 || type > 24) return false;
  return data.size() < 2 || data[1] == 3;
}

class SchannelChannel : public TlsChannel {
 public:
  SchannelChannel(TcpSocket& socket, uint32_t timeoutMs) : socket_(socket), timeoutMs_(timeoutMs) {}

  ~SchannelChannel() override {
    if (haveContext_) DeleteSecurityContext(&context_);
    if (haveCredentials_) FreeCredentialsHandle(&credentials_);
  }

  bool Handshake(const TlsClientOptions& options, std::string* error) {
    win32::CertificateStore extraCertificates;
    if (!options.extraCaFile.empty()) {
      std::string reason;
      if (!extraCertificates.Load(options.extraCaFile, &reason)) {
        return Failed("the CA certificate file \"" + options.extraCaFile + "\" could not be read: " + reason,
                      error);
      }
    }
    const SECURITY_STATUS acquired = AcquireCredentials();
    if (acquired != SEC_E_OK) return Failed("the TLS library could not be set up: " + StatusText(acquired), error);

    // The name goes out for the server to pick its certificate by (SNI);
    // an address is no name and goes out as none.
    if (!IsDottedAddress(options.hostName)) targetName_ = WideText(options.hostName);
    SECURITY_STATUS status = Step(nullptr);
    if (status != SEC_I_CONTINUE_NEEDED && status != SEC_E_OK) return HandshakeFailed(status, error);
    if (!SendPending()) return Failed("the connection was lost during the TLS handshake", error);
    if (status == SEC_I_CONTINUE_NEEDED && !ContinueHandshake(&status)) return HandshakeFailed(status, error);
    established_ = true;
    if (QueryContextAttributesW(&context_, SECPKG_ATTR_STREAM_SIZES, &sizes_) != SEC_E_OK) {
      return Failed("the TLS handshake failed: the session's sizes could not be read", error);
    }
    return VerifyServer(options.hostName, extraCertificates, error);
  }

  long Send(const void* data, size_t size) override {
    const char* text = static_cast<const char*>(data);
    for (size_t done = 0; done < size;) {
      const size_t piece = std::min<size_t>(size - done, sizes_.cbMaximumMessage);
      std::vector<char> record(sizes_.cbHeader + piece + sizes_.cbTrailer);
      std::memcpy(record.data() + sizes_.cbHeader, text + done, piece);
      SecBuffer buffers[4] = {
          {sizes_.cbHeader, SECBUFFER_STREAM_HEADER, record.data()},
          {static_cast<unsigned long>(piece), SECBUFFER_DATA, record.data() + sizes_.cbHeader},
          {sizes_.cbTrailer, SECBUFFER_STREAM_TRAILER, record.data() + sizes_.cbHeader + piece},
          {0, SECBUFFER_EMPTY, nullptr}};
      SecBufferDesc description{SECBUFFER_VERSION, 4, buffers};
      if (EncryptMessage(&context_, 0, &description, 0) != SEC_E_OK) return -1;
      const size_t length = buffers[0].cbBuffer + buffers[1].cbBuffer + buffers[2].cbBuffer;
      if (!SendBytes(record.data(), length)) return -1;
      done += piece;
    }
    return static_cast<long>(size);
  }

  long Receive(void* buffer, size_t size) override {
    for (;;) {
      if (!plain_.empty()) {
        const size_t count = std::min(size, plain_.size());
        std::memcpy(buffer, plain_.data(), count);
        plain_.erase(plain_.begin(), plain_.begin() + static_cast<std::ptrdiff_t>(count));
        return static_cast<long>(count);
      }
      switch (DecryptReceived()) {
        case Decrypted::kText:
          continue;
        case Decrypted::kEnded:
          return 0;
        case Decrypted::kFailed:
          return -1;
        case Decrypted::kNeedMore:
          if (!ReceiveIncoming()) return peerClosed_ ? 0 : -1;
      }
    }
  }

  // Ready only when text (or the session's end) can be read: records that
  // carry none, such as the session tickets sent after the handshake, are
  // taken in here, so a reader is never left waiting on them.
  WaitResult WaitReadable(uint32_t timeoutMs) override {
    using Clock = std::chrono::steady_clock;
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
      if (!plain_.empty() || DecryptReceived() != Decrypted::kNeedMore) return WaitResult::kReady;
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
      const WaitResult wait = socket_.WaitReadable(static_cast<uint32_t>(std::max<int64_t>(0, left.count())));
      if (wait != WaitResult::kReady) return wait;
      // A closed or failed connection is for Receive to report.
      if (!ReceiveIncoming()) return WaitResult::kReady;
    }
  }

  WaitResult WaitWritable(uint32_t timeoutMs) override { return socket_.WaitWritable(timeoutMs); }

  void Shutdown() override {
    if (!established_ || ended_) return;
    DWORD type = SCHANNEL_SHUTDOWN;
    SecBuffer token{sizeof type, SECBUFFER_TOKEN, &type};
    SecBufferDesc description{SECBUFFER_VERSION, 1, &token};
    if (ApplyControlToken(&context_, &description) != SEC_E_OK) return;
    // The close notice comes out of one more step of the context.
    if (SUCCEEDED(Step(nullptr))) SendPending();
  }

 private:
  enum class Decrypted { kText, kNeedMore, kEnded, kFailed };

  static bool Failed(const std::string& text, std::string* error) {
    *error = text;
    return false;
  }

  bool HandshakeFailed(SECURITY_STATUS status, std::string* error) {
    if (notTls_) return Failed("the TLS handshake failed: the server did not answer in TLS", error);
    if (status == SEC_E_INCOMPLETE_MESSAGE) {
      return Failed(peerClosed_ ? "the TLS handshake failed: the connection ended during the handshake"
                                : "the connection was lost during the TLS handshake",
                    error);
    }
    return Failed("the TLS handshake failed: " + StatusText(status), error);
  }

  SECURITY_STATUS AcquireCredentials() {
    SCHANNEL_CRED settings{};
    settings.dwVersion = SCHANNEL_CRED_VERSION;
    settings.grbitEnabledProtocols = SP_PROT_TLS1_2_CLIENT | SP_PROT_TLS1_3_CLIENT;
    settings.dwFlags = SCH_CRED_MANUAL_CRED_VALIDATION | SCH_CRED_NO_DEFAULT_CREDS;
    TimeStamp expiry;
    SECURITY_STATUS status = AcquireCredentialsHandleW(nullptr, const_cast<wchar_t*>(UNISP_NAME_W),
                                                       SECPKG_CRED_OUTBOUND, nullptr, &settings, nullptr,
                                                       nullptr, &credentials_, &expiry);
    if (status != SEC_E_OK) {
      // Systems whose Schannel predates TLS 1.3 refuse to hear of it.
      settings.grbitEnabledProtocols = SP_PROT_TLS1_2_CLIENT;
      status = AcquireCredentialsHandleW(nullptr, const_cast<wchar_t*>(UNISP_NAME_W), SECPKG_CRED_OUTBOUND,
                                         nullptr, &settings, nullptr, nullptr, &credentials_, &expiry);
    }
    haveCredentials_ = status == SEC_E_OK;
    return status;
  }

  // One step of the context: consumes what incoming_ holds as the peer's
  // token (none before the first step), keeps in incoming_ what belongs to
  // later records, and leaves its own token in pending_ for the peer.
  SECURITY_STATUS Step(std::vector<char>* input) {
    SecBuffer inBuffers[2] = {{0, SECBUFFER_TOKEN, nullptr}, {0, SECBUFFER_EMPTY, nullptr}};
    SecBufferDesc inDescription{SECBUFFER_VERSION, 2, inBuffers};
    if (input) {
      inBuffers[0].cbBuffer = static_cast<unsigned long>(input->size());
      inBuffers[0].pvBuffer = input->data();
    }
    SecBuffer outBuffer{0, SECBUFFER_TOKEN, nullptr};
    SecBufferDesc outDescription{SECBUFFER_VERSION, 1, &outBuffer};
    ULONG granted = 0;
    TimeStamp expiry;
    const SECURITY_STATUS status = InitializeSecurityContextW(
        &credentials_, haveContext_ ? &context_ : nullptr,
        targetName_.empty() ? nullptr : targetName_.data(), kContextRequests, 0, 0,
        input ? &inDescription : nullptr, 0, haveContext_ ? nullptr : &context_, &outDescription, &granted,
        &expiry);
    if (!haveContext_ && (status == SEC_E_OK || status == SEC_I_CONTINUE_NEEDED)) haveContext_ = true;
    if (outBuffer.pvBuffer != nullptr) {
      pending_.append(static_cast<const char*>(outBuffer.pvBuffer), outBuffer.cbBuffer);
      FreeContextBuffer(outBuffer.pvBuffer);
    }
    if (input && status != SEC_E_INCOMPLETE_MESSAGE && status != SEC_I_INCOMPLETE_CREDENTIALS) {
      if (inBuffers[1].BufferType == SECBUFFER_EXTRA) {
        input->erase(input->begin(), input->end() - static_cast<std::ptrdiff_t>(inBuffers[1].cbBuffer));
      } else {
        input->clear();
      }
    }
    return status;
  }

  // Runs the handshake (or a message of it after the session began, as
  // TLS 1.3 sends them) on from what incoming_ holds, until the context is
  // complete. False with *status the step's failure, or
  // SEC_E_INCOMPLETE_MESSAGE when the connection failed.
  bool ContinueHandshake(SECURITY_STATUS* status) {
    for (;;) {
      if (incoming_.empty() && !ReceiveIncoming()) {
        *status = SEC_E_INCOMPLETE_MESSAGE;
        return false;
      }
      if (!CanBeTlsRecord(incoming_)) {
        notTls_ = true;
        *status = SEC_E_ILLEGAL_MESSAGE;
        return false;
      }
      *status = Step(&incoming_);
      if (*status == SEC_E_INCOMPLETE_MESSAGE) {
        if (!ReceiveIncoming()) return false;
        continue;
      }
      // A failure's alert goes to the peer too, so it learns why.
      const bool sent = SendPending();
      if (FAILED(*status)) return false;
      if (!sent) {
        *status = SEC_E_INCOMPLETE_MESSAGE;
        return false;
      }
      if (*status == SEC_E_OK) return true;
      // Otherwise more is needed, or the server asked for a client
      // certificate and the same input is stepped again without one.
    }
  }

  bool VerifyServer(const std::string& hostName, const win32::CertificateStore& extra, std::string* error) {
    PCCERT_CONTEXT certificate = nullptr;
    if (QueryContextAttributesW(&context_, SECPKG_ATTR_REMOTE_CERT_CONTEXT, &certificate) != SEC_E_OK ||
        certificate == nullptr) {
      return Failed("the server's certificate could not be verified: the server sent none", error);
    }
    const std::string reason = win32::VerifyServerCertificate(certificate, WideText(hostName), extra);
    CertFreeCertificateContext(certificate);
    if (!reason.empty()) return Failed("the server's certificate could not be verified: " + reason, error);
    return true;
  }

  // Decrypts the records incoming_ holds until one gives text.
  Decrypted DecryptReceived() {
    if (ended_) return Decrypted::kEnded;
    if (failed_) return Decrypted::kFailed;
    while (!incoming_.empty()) {
      SecBuffer buffers[4] = {{static_cast<unsigned long>(incoming_.size()), SECBUFFER_DATA, incoming_.data()},
                              {0, SECBUFFER_EMPTY, nullptr},
                              {0, SECBUFFER_EMPTY, nullptr},
                              {0, SECBUFFER_EMPTY, nullptr}};
      SecBufferDesc description{SECBUFFER_VERSION, 4, buffers};
      const SECURITY_STATUS status = DecryptMessage(&context_, &description, 0, nullptr);
      if (status == SEC_E_INCOMPLETE_MESSAGE) return Decrypted::kNeedMore;
      if (status == SEC_I_CONTEXT_EXPIRED) {
        ended_ = true;
        return Decrypted::kEnded;
      }
      if (status != SEC_E_OK && status != SEC_I_RENEGOTIATE) {
        failed_ = true;
        return Decrypted::kFailed;
      }
      // Text and the rest both point into incoming_, which is reshaped
      // only after both are taken.
      std::string rest;
      for (const SecBuffer& buffer : buffers) {
        if (buffer.BufferType == SECBUFFER_DATA) plain_.append(static_cast<const char*>(buffer.pvBuffer), buffer.cbBuffer);
        if (buffer.BufferType == SECBUFFER_EXTRA) rest.assign(static_cast<const char*>(buffer.pvBuffer), buffer.cbBuffer);
      }
      incoming_.assign(rest.begin(), rest.end());
      if (status == SEC_I_RENEGOTIATE) {
        SECURITY_STATUS stepped;
        if (!ContinueHandshake(&stepped)) {
          failed_ = true;
          return Decrypted::kFailed;
        }
      }
      if (!plain_.empty()) return Decrypted::kText;
    }
    return Decrypted::kNeedMore;
  }

  bool SendPending() {
    const bool sent = SendBytes(pending_.data(), pending_.size());
    pending_.clear();
    return sent;
  }

  bool SendBytes(const char* data, size_t size) {
    for (size_t sent = 0; sent < size;) {
      if (socket_.WaitWritable(timeoutMs_) != WaitResult::kReady) return false;
      const long count = socket_.Send(data + sent, size - sent);
      if (count < 0) return false;
      sent += static_cast<size_t>(count);
    }
    return true;
  }

  // Adds what the network brought to incoming_, waiting for it within the
  // time-out.
  bool ReceiveIncoming() {
    if (socket_.WaitReadable(timeoutMs_) != WaitResult::kReady) return false;
    char piece[kTransferPiece];
    const long count = socket_.Receive(piece, sizeof piece);
    if (count <= 0) {
      peerClosed_ = count == 0;
      return false;
    }
    incoming_.insert(incoming_.end(), piece, piece + count);
    return true;
  }

  TcpSocket& socket_;
  uint32_t timeoutMs_;
  CredHandle credentials_{};
  CtxtHandle context_{};
  bool haveCredentials_ = false;
  bool haveContext_ = false;
  bool established_ = false;
  std::wstring targetName_;
  SecPkgContext_StreamSizes sizes_{};
  std::vector<char> incoming_;  // received, not yet decrypted
  std::string plain_;           // decrypted, not yet read
  std::string pending_;         // the context's token, not yet sent
  bool peerClosed_ = false;
  bool ended_ = false;
  bool failed_ = false;
  bool notTls_ = false;
};

}  // namespace

std::unique_ptr<TlsChannel> StartTlsClient(TcpSocket& socket, const TlsClientOptions& options,
                                           std::string* error) {
  auto channel = std::make_unique<SchannelChannel>(socket, options.timeoutMs);
  if (!channel->Handshake(options, error)) return nullptr;
  return channel;
}

}  // namespace platform
