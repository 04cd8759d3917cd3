#include "mail/smtp.h"

#include <algorithm>
#include <chrono>
#include <cstring>

#include "common/strformat.h"
#include "common/strings.h"
#include "mail/base64_codec.h"

namespace {

constexpr size_t kPieceSize = 1024;
// A reply line that grows this long without a line end is not SMTP.
constexpr size_t kMaxReplyLine = 1024;
// Bounds the memory a peer can make us spend on one multi-line reply.
constexpr size_t kMaxReply = 64 * 1024;
// How often a 530 at MAIL FROM leads to another login and another try.
constexpr int kMailFromRepeats = 3;

// Index of the line feed that ends the reply's last line (the first line
// whose code is not followed by '-'), or npos while the reply is incomplete.
size_t FindReplyEnd(const std::string& text) {
  size_t lineStart = 0;
  for (size_t lf = text.find('\n'); lf != std::string::npos; lf = text.find('\n', lineStart)) {
    const bool continues = lf - lineStart > 3 && text[lineStart + 3] == '-';
    if (!continues) return lf;
    lineStart = lf + 1;
  }
  return std::string::npos;
}

// The leading digits of the first three characters; 0 when there are none.
int ReplyCode(const std::string& reply) {
  int code = 0;
  for (size_t i = 0; i < 3 && i < reply.size() && reply[i] >= '0' && reply[i] <= '9'; ++i) {
    code = code * 10 + (reply[i] - '0');
  }
  return code;
}

// Splits "host:port"; false when the port part is not a port number.
bool SplitServerName(const std::string& serverName, std::string* host, uint16_t* port) {
  const size_t colon = serverName.rfind(':');
  if (colon == std::string::npos) {
    *host = serverName;
    return true;
  }
  if (!ParsePortNumber(std::string_view(serverName).substr(colon + 1), port)) return false;
  *host = serverName.substr(0, colon);
  return true;
}

enum class LoginPrompt { kUnknown, kUserName, kPassword };

// Servers word the two prompts differently ("Username:", "User Name" with a
// trailing NUL, "PASSWORD:"); the words count, not their case, blanks, the
// colon or a NUL.
LoginPrompt ClassifyLoginPrompt(std::string_view prompt) {
  std::string words;
  for (char c : prompt) {
    if (c != ' ' && c != ':' && c != '\0') words.push_back(c);
  }
  if (EqualsNoCase(words, "username")) return LoginPrompt::kUserName;
  if (EqualsNoCase(words, "password")) return LoginPrompt::kPassword;
  return LoginPrompt::kUnknown;
}

// Whether an EHLO reply lists the STARTTLS extension on one of its lines.
bool OffersStartTls(const std::string& reply) {
  size_t start = 0;
  while (start < reply.size()) {
    size_t end = reply.find('\n', start);
    if (end == std::string::npos) end = reply.size();
    std::string_view line = std::string_view(reply).substr(start, end - start);
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.remove_suffix(1);
    if (line.size() > 4 && EqualsNoCase(line.substr(4), "STARTTLS")) return true;
    start = end + 1;
  }
  return false;
}

}  // namespace

CSmtp::CSmtp() : port(platform::LookUpServicePort("smtp", "tcp", 25)) {}

CSmtp::~CSmtp() { Close(); }

int CSmtp::OnRejected(int, const std::string&) { return 0; }
int CSmtp::OnFailure(int, const std::string&) { return 0; }
void CSmtp::OnReply(const char*, int, const std::string&) {}
int CSmtp::OnSendProgress(const char*, size_t, size_t) { return 1; }

uint32_t CSmtp::TimeoutMs() const {
  return static_cast<uint32_t>(std::max(0, replyTimeout)) * 1000u;
}

int CSmtp::Fail(int code) {
  if (code == -1) connected_ = false;
  OnFailure(code, lastReply_);
  return code;
}

bool CSmtp::Connect(const std::string& serverName) {
  Close();
  tlsError_.clear();
  uint16_t serverPort = security == SmtpSecurity::kImplicitTls ? kImplicitTlsPort : port;
  step_ = SmtpStep::kConnect;
  if (!SplitServerName(serverName, &host_, &serverPort)) return false;
  // An unreachable server must not hold the caller longer than a reply may.
  if (!socket_.Connect(host_, serverPort, TimeoutMs())) {
    Close();
    return false;
  }
  if (security == SmtpSecurity::kImplicitTls) {
    step_ = SmtpStep::kTls;
    if (!Handshake(host_)) {
      Fail(-1);
      Close();
      return false;
    }
  }
  step_ = SmtpStep::kGreeting;
  const int greeting = SendCommand(nullptr);
  if (greeting != 220) {
    Fail(greeting);
    Close();
    return false;
  }
  if (Hello() != 0) {
    Close();
    return false;
  }
  return true;
}

void CSmtp::Close() {
  if (socket_.IsOpen()) {
    if (connected_) Quit();
    if (tls_) tls_->Shutdown();
    tls_.reset();
    socket_.Close();
  }
  tls_.reset();
  connected_ = false;
  esmtp_ = false;
}

bool CSmtp::Handshake(const std::string& host) {
  platform::TlsClientOptions options;
  options.hostName = host;
  options.extraCaFile = caFile;
  options.timeoutMs = TimeoutMs();
  tls_ = platform::StartTlsClient(socket_, options, &tlsError_);
  return tls_ != nullptr;
}

long CSmtp::Send(const void* data, size_t size) {
  return tls_ ? tls_->Send(data, size) : socket_.Send(data, size);
}

long CSmtp::Receive(void* buffer, size_t size) {
  return tls_ ? tls_->Receive(buffer, size) : socket_.Receive(buffer, size);
}

platform::WaitResult CSmtp::WaitReadable(uint32_t timeoutMs) {
  return tls_ ? tls_->WaitReadable(timeoutMs) : socket_.WaitReadable(timeoutMs);
}

platform::WaitResult CSmtp::WaitWritable(uint32_t timeoutMs) {
  return tls_ ? tls_->WaitWritable(timeoutMs) : socket_.WaitWritable(timeoutMs);
}

int CSmtp::FailWithoutReply(const std::string& why) {
  tlsError_ = why;
  lastReply_.clear();
  OnFailure(-1, lastReply_);
  return -1;
}

int CSmtp::Quit() {
  if (!connected_) return 0;
  step_ = SmtpStep::kQuit;
  const int code = SendCommand("QUIT\r\n");
  if (code != 221) Fail(code);
  connected_ = false;
  return code == 221 ? 0 : code;
}

int CSmtp::Hello() {
  std::string name = platform::LocalComputerName();
  if (name.empty()) name = "localhost";
  std::string command = "EHLO " + name + "\r\n";
  const int code = SayHello(command);
  if (code != 0) return code;
  connected_ = true;
  if (!tls_ && security != SmtpSecurity::kImplicitTls && esmtp_ && OffersStartTls(lastReply_)) {
    const int started = StartTls();
    if (started != 0) return started;
    // What the server offers may change inside TLS, so it is asked again.
    const int again = SayHello(command);
    if (again != 0) return again;
  }
  if (!tls_ && security != SmtpSecurity::kTlsWhenOffered) {
    step_ = SmtpStep::kTls;
    return FailWithoutReply("the server does not offer TLS (STARTTLS), and the SMTP settings require it");
  }
  // A server that insists on a login answers MAIL FROM with 530, which
  // leads back to Authenticate, so a refused login is not final here.
  if (esmtp_) Authenticate();
  return 0;
}

// EHLO, or HELO when EHLO is refused or not to be tried. 0 or the code.
int CSmtp::SayHello(std::string& command) {
  step_ = SmtpStep::kHello;
  int code = 0;
  esmtp_ = false;
  command.replace(0, 2, "EH");
  if (useEsmtp) {
    code = SendCommand(command);
    esmtp_ = code == 250;
  }
  if (!esmtp_) {
    command.replace(0, 2, "HE");
    code = SendCommand(command);
    if (code != 250) return Fail(code);
  }
  return 0;
}

// Once the server lists STARTTLS, nothing goes in plain text any more: a
// refusal or a failed handshake ends the connection, never a fallback.
int CSmtp::StartTls() {
  step_ = SmtpStep::kTls;
  const int code = SendCommand("STARTTLS\r\n");
  if (code != 220) return Fail(code);
  if (!Handshake(host_)) return Fail(-1);
  return 0;
}

int CSmtp::Authenticate() {
  for (;;) {
    if (authUser.empty()) return 0;
    step_ = SmtpStep::kLogin;
    const int code = SendCommand("AUTH LOGIN\r\n");
    if (code == -1) return Fail(code);
    if (code != 334) {
      OnRejected(code, lastReply_);
      return code;
    }
    const int result = AnswerChallenge();
    if (result != 1) return result;
    // 1: a subclass has set new credentials; start over.
  }
}

// Answers prompts until the server accepts or refuses the login. Returns 0
// when it accepted, 1 when the login is to start over, else the code.
int CSmtp::AnswerChallenge() {
  CBase64Codec codec;
  for (;;) {
    const std::string challenge = lastReply_.size() > 4 ? lastReply_.substr(4) : std::string();
    const std::string* answer = nullptr;
    switch (ClassifyLoginPrompt(codec.Decode(challenge))) {
      case LoginPrompt::kUserName: answer = &authUser; break;
      case LoginPrompt::kPassword: answer = &authPassword; break;
      case LoginPrompt::kUnknown: return CancelLogin();
    }
    int code = SendCommand(std::string(codec.Encode(*answer)) + "\r\n");
    if (code == 535) {
      const int decision = OnRejected(535, lastReply_);
      if (decision == 0) return Fail(535);
      code = decision;
    }
    if (code == 334) continue;
    if (code == 1) return 1;
    if (code == 235) return 0;
    return Fail(code);
  }
}

// A prompt we cannot answer: "*" ends the exchange (RFC 4954), so the next
// command is not taken for an answer. The prompt is what the caller is told
// of, with 334, not the server's reply to the cancel.
int CSmtp::CancelLogin() {
  const std::string prompt = lastReply_;
  if (SendCommand("*\r\n") == -1) return Fail(-1);
  lastReply_ = prompt;
  return Fail(334);
}

int CSmtp::SendMessage(CMailMessage& message) {
  const CMailAddress& sender = message.GetSender();
  if (sender.address.empty()) return -1;
  if (message.GetToList().empty() && message.GetCcList().empty()) return -1;
  // A line break inside an address would smuggle in a command of its own.
  const std::vector<CMailAddress>* lists[] = {&message.GetToList(), &message.GetCcList(),
                                              &message.GetBccList()};
  if (HasLineBreak(sender.address)) return -1;
  for (const auto* list : lists) {
    for (const CMailAddress& recipient : *list) {
      if (HasLineBreak(recipient.address)) return -1;
    }
  }

  int code = MailFrom(StrFormat("MAIL FROM: <%s>\r\n", sender.address.c_str()));
  if (code != 250) return Fail(code);

  int accepted = 0;
  int lastCode = 0;
  for (const auto* list : lists) {
    for (const CMailAddress& recipient : *list) {
      step_ = SmtpStep::kRecipient;
      lastCode = SendCommand(StrFormat("RCPT TO: <%s>\r\n", recipient.address.c_str()));
      if (lastCode == 250 || lastCode == 251) {
        ++accepted;
      } else if (lastCode == -1) {
        return Fail(lastCode);
      } else {
        OnRejected(lastCode, lastReply_);
      }
    }
  }
  if (accepted == 0) return Fail(lastCode);

  step_ = SmtpStep::kData;
  code = SendCommand("DATA\r\n");
  if (code != 354) return Fail(code);
  step_ = SmtpStep::kMessage;
  return SendMessageText(message);
}

// Writes the message to the connection in pieces of kPieceSize, or only
// counts it; ends the data with its final period.
class CSmtp::DataWriter : public ContentSink {
 public:
  DataWriter(CSmtp* smtp, uint64_t total) : smtp_(smtp), total_(total) {}

  bool Write(std::string_view text) override {
    if (text.empty()) return true;
    tail_.append(text.substr(text.size() - std::min<size_t>(text.size(), 2)));
    tail_.erase(0, tail_.size() - std::min<size_t>(tail_.size(), 2));
    count_ += text.size();
    if (smtp_ == nullptr) return true;
    pending_.append(text);
    return SendPieces(false);
  }

  // The final period needs a line of its own; a line end of the text's own
  // must not be doubled, or the last part gains an empty line.
  bool EndData() { return Write(tail_ == "\r\n" ? ".\r\n" : "\r\n.\r\n") && SendPieces(true); }

  uint64_t Count() const { return count_; }
  // The start of the message, which stands for the command in the hooks.
  const char* Command() const { return firstPiece_.c_str(); }

 private:
  bool SendPieces(bool all) {
    size_t at = 0;
    while (pending_.size() - at >= kPieceSize || (all && at < pending_.size())) {
      const std::string_view piece =
          std::string_view(pending_).substr(at, std::min(kPieceSize, pending_.size() - at));
      if (firstPiece_.empty()) firstPiece_ = std::string(piece);
      if (!smtp_->SendText(Command(), piece)) return false;
      at += piece.size();
      sent_ += piece.size();
      if (total_ > kPieceSize && smtp_->OnSendProgress(Command(), sent_, total_) == 0) return false;
    }
    pending_.erase(0, at);
    return true;
  }

  CSmtp* smtp_;  // null: count only
  uint64_t total_;
  uint64_t count_ = 0;
  uint64_t sent_ = 0;
  std::string tail_;  // the last two characters written
  std::string pending_;
  std::string firstPiece_;
};

// The message is rendered twice, once to learn its length for the
// progress hook and once onto the connection; neither holds it whole.
int CSmtp::SendMessageText(CMailMessage& message) {
  const MessageLayout layout = message.PrepareMessageText();
  DataWriter counter(nullptr, 0);
  if (!message.WriteMessageText(layout, counter) || !counter.EndData()) return Fail(-1);
  DiscardUnreadInput();
  DataWriter writer(this, counter.Count());
  if (!message.WriteMessageText(layout, writer) || !writer.EndData()) return Fail(-1);
  const int code = ReadReplyCode(writer.Command());
  return code == 250 ? 0 : Fail(code);
}

// MAIL FROM, with a login and another try after each 530 while the login
// succeeds, at most kMailFromRepeats times. The last reply code, or -1.
int CSmtp::MailFrom(const std::string& command) {
  step_ = SmtpStep::kSender;
  int code = SendCommand(command);
  for (int repeat = 0; code == 530 && repeat < kMailFromRepeats; ++repeat) {
    const std::string refusal = lastReply_;
    const int login = Authenticate();
    if (login == -1) return -1;
    if (login != 0) {
      // The 530 stops the transaction, so its reply and step are the ones
      // to report, not those of the login in between.
      lastReply_ = refusal;
      step_ = SmtpStep::kSender;
      break;
    }
    step_ = SmtpStep::kSender;
    code = SendCommand(command);
  }
  return code;
}

int CSmtp::SendCommand(const char* command) {
  return SendCommandText(command, command != nullptr ? std::string_view(command) : std::string_view());
}

int CSmtp::SendCommand(const std::string& command) {
  return SendCommandText(command.c_str(), command);
}

int CSmtp::SendCommandText(const char* command, std::string_view text) {
  if (command != nullptr) {
    DiscardUnreadInput();
    if (!SendText(command, text)) return -1;
  }
  return ReadReplyCode(command);
}

int CSmtp::ReadReplyCode(const char* command) {
  if (!ReadReply()) return -1;
  const int code = ReplyCode(lastReply_);
  OnReply(command, code, lastReply_);
  return code;
}

// Throws away whatever the server sent beyond the last reply.
void CSmtp::DiscardUnreadInput() {
  char scratch[kPieceSize];
  while (WaitReadable(0) == platform::WaitResult::kReady) {
    if (Receive(scratch, sizeof scratch) <= 0) break;
  }
}

bool CSmtp::SendText(const char* command, std::string_view text) {
  size_t sent = 0;
  while (sent < text.size()) {
    if (WaitWritable(TimeoutMs()) != platform::WaitResult::kReady) return false;
    const size_t piece = std::min(kPieceSize, text.size() - sent);
    const long count = Send(text.data() + sent, piece);
    if (count < 0) return false;
    sent += static_cast<size_t>(count);
    if (count > 0 && text.size() > kPieceSize &&
        OnSendProgress(command, sent, text.size()) == 0) {
      return false;
    }
  }
  return true;
}

// Reads one whole reply, the continuation lines of a multi-line reply
// included, into lastReply_ (without its last line end). A reply still
// incomplete when the time is up counts when the last read brought text.
bool CSmtp::ReadReply() {
  using Clock = std::chrono::steady_clock;
  const auto start = Clock::now();
  const int64_t limitMs = static_cast<int64_t>(TimeoutMs());
  std::string received;
  bool failed = false;
  bool lastWaitTimedOut = false;
  size_t end = std::string::npos;
  for (;;) {
    const int64_t elapsedMs =
        std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
    if (elapsedMs >= limitMs) break;
    const platform::WaitResult wait =
        WaitReadable(static_cast<uint32_t>(limitMs - elapsedMs));
    if (wait == platform::WaitResult::kError) {
      failed = true;
      break;
    }
    lastWaitTimedOut = wait == platform::WaitResult::kTimeout;
    if (lastWaitTimedOut) continue;
    char piece[kPieceSize];
    const long count = Receive(piece, sizeof piece);
    if (count <= 0) {
      failed = true;
      break;
    }
    received.append(piece, static_cast<size_t>(count));
    end = FindReplyEnd(received);
    if (end != std::string::npos) break;
    const size_t lastLf = received.rfind('\n');
    const size_t openLine = lastLf == std::string::npos ? received.size() : received.size() - lastLf - 1;
    if (openLine >= kMaxReplyLine || received.size() >= kMaxReply) {
      failed = true;
      break;
    }
  }
  if (end != std::string::npos) {
    received.erase(end > 0 && received[end - 1] == '\r' ? end - 1 : end);
  }
  lastReply_ = received;
  if (failed) return false;
  if (end == std::string::npos && (lastWaitTimedOut || received.empty())) return false;
  return true;
}
