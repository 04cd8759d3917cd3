#pragma once
// The client side of one SMTP connection: greeting, EHLO or HELO, AUTH
// LOGIN, and one message per transaction. Nothing is logged; results are 0
// for success, -1 for a local or socket failure, or the SMTP reply code that
// stopped the operation. Subclasses learn more through the virtual hooks.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "mail/mail_message.h"
#include "platform/socket.h"
#include "platform/tls.h"

// The part of the exchange a connection is in: the command last sent, or
// the reply awaited; or, before any of it, an address that cannot be sent.
enum class SmtpStep {
  kNone,             // nothing tried yet, or nothing failed
  kMissingAddress,   // To or From is empty
  kInvalidAddress,   // To or From holds a line break
  kConnect,          // reaching the server
  kGreeting,         // the server's first reply
  kHello,            // EHLO / HELO
  kTls,              // STARTTLS, or the TLS handshake (also before the greeting)
  kLogin,            // AUTH LOGIN and its answers
  kSender,           // MAIL FROM
  kRecipient,        // RCPT TO
  kData,             // DATA
  kMessage,          // the message text and its final period
  kQuit,             // QUIT
};

// When the connection is encrypted. Values as stored in the settings.
enum class SmtpSecurity : uint32_t {
  kTlsWhenOffered = 0,  // STARTTLS when the server lists it, else plain
  kTlsRequired = 1,     // STARTTLS, or nothing is sent after EHLO
  kImplicitTls = 2,     // TLS from the first byte (port 465 by default)
};

// The port for implicit TLS when the server name has none.
constexpr uint16_t kImplicitTlsPort = 465;

class CSmtp {
 public:
  CSmtp();
  virtual ~CSmtp();
  CSmtp(const CSmtp&) = delete;
  CSmtp& operator=(const CSmtp&) = delete;

  // serverName is a host name or dotted IPv4 address, optionally followed
  // by ":port"; without one the port member is used.
  bool Connect(const std::string& serverName);
  // One complete transaction: MAIL FROM, RCPT TO for every recipient, DATA.
  int SendMessage(CMailMessage& message);
  // Ends the connection, with QUIT when the server was greeted; safe to call
  // when not connected.
  void Close();
  // Sends the command (nothing when null) and reads one reply; the reply
  // code or -1.
  int SendCommand(const char* command);
  int SendCommand(const std::string& command);

  const std::string& LastReply() const { return lastReply_; }
  // Why TLS could not be used, for a failure at SmtpStep::kTls that came
  // with no reply ("the server's certificate could not be verified: ...").
  const std::string& TlsError() const { return tlsError_; }
  bool IsEncrypted() const { return tls_ != nullptr; }
  bool IsConnected() const { return connected_; }
  bool IsEsmtp() const { return esmtp_; }
  // The step under way; inside OnRejected and OnFailure, the step whose
  // reply (or missing reply) they are told of.
  SmtpStep Step() const { return step_; }

  bool useEsmtp = true;       // try EHLO before HELO
  int replyTimeout = 30;      // seconds for one reply, a connect, a send
  uint16_t port;              // used when the server name has no port
  std::string authUser;       // empty: no AUTH LOGIN
  std::string authPassword;
  SmtpSecurity security = SmtpSecurity::kTlsWhenOffered;
  std::string caFile;  // trusted beside the system's certificates; empty: none

 protected:
  // A recipient or a login step was refused. During login, a non-zero
  // result replaces the 535 code: 334 goes on with the next prompt, 1
  // starts the login over (after new credentials were set).
  virtual int OnRejected(int code, const std::string& reply);
  // The operation stops with code; the result is not used.
  virtual int OnFailure(int code, const std::string& reply);
  // Every reply read; command is null for the greeting.
  virtual void OnReply(const char* command, int code, const std::string& reply);
  // After each piece of a command longer than one piece; 0 aborts it.
  virtual int OnSendProgress(const char* command, size_t sent, size_t total);

 private:
  class DataWriter;
  int SendMessageText(CMailMessage& message);
  int ReadReplyCode(const char* command);
  int SendCommandText(const char* command, std::string_view text);
  bool SendText(const char* command, std::string_view text);
  bool ReadReply();
  void DiscardUnreadInput();
  uint32_t TimeoutMs() const;
  // Reports the failure to OnFailure; -1 also means that the connection is
  // dead, so no QUIT is owed any more.
  int Fail(int code);
  int Hello();
  int SayHello(std::string& command);
  int StartTls();
  bool Handshake(const std::string& host);
  // A failure found by us while the connection is still sound: the QUIT
  // stays owed.
  int FailWithoutReply(const std::string& why);
  long Send(const void* data, size_t size);
  long Receive(void* buffer, size_t size);
  platform::WaitResult WaitReadable(uint32_t timeoutMs);
  platform::WaitResult WaitWritable(uint32_t timeoutMs);
  int Authenticate();
  int AnswerChallenge();
  int CancelLogin();
  int MailFrom(const std::string& command);
  int Quit();

  platform::TcpSocket socket_;
  std::unique_ptr<platform::TlsChannel> tls_;  // set while the connection is encrypted
  std::string host_;                            // as the certificate must name it
  std::string tlsError_;
  std::string lastReply_;
  SmtpStep step_ = SmtpStep::kNone;
  bool connected_ = false;  // a QUIT is owed at close
  bool esmtp_ = false;      // the server accepted EHLO
};
