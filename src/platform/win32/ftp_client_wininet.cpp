// The FTP client on WinINet: one Internet handle and one FTP connection per
// session. InternetConnect logs on at once, so a refused login shows there
// and every later failure belongs to a transfer.
#include <windows.h>
#include <wininet.h>

#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

#include "platform/event.h"
#include "platform/ftp_client.h"
#include "platform/ftp_client_errors.h"

namespace platform {
namespace {

constexpr DWORD_PTR kContext = 1;
constexpr DWORD kReadPiece = 8192;
constexpr DWORD kMaxResponse = 1024;

long LastInternetError() {
  const DWORD error = GetLastError();
  return error != 0 ? static_cast<long>(error) : kInetErrInternalError;
}

// What the server last said (a refused store's "550 ..." line), without line
// breaks. WinINet keeps the thread's last reply, however old, so it is asked
// only for errors that are the server's answer.
std::string ServerReply(long error) {
  if (error != kInetErrExtendedError && !IsRefusedLogin(error)) return std::string();
  DWORD code = 0;
  char text[kMaxResponse] = {};
  DWORD length = kMaxResponse;
  if (!InternetGetLastResponseInfoA(&code, text, &length)) return std::string();
  std::string response(text, std::min<DWORD>(length, kMaxResponse));
  std::replace(response.begin(), response.end(), '\r', ' ');
  std::replace(response.begin(), response.end(), '\n', ' ');
  while (!response.empty() && response.back() == ' ') response.pop_back();
  return response;
}

// WinINet takes a bare IPv6 address, without the brackets a port needs.
std::string HostForConnect(const std::string& host) {
  if (host.size() > 2 && host.front() == '[' && host.back() == ']') {
    return host.substr(1, host.size() - 2);
  }
  return host;
}

// A failed transfer: errors below WinINet's range are the local file's.
FtpResult TransferFailure(long error, const std::string& localPath) {
  if (error < INTERNET_ERROR_BASE) return FtpFailure(FtpOutcome::kLocalFile, error, localPath);
  const std::string response = ServerReply(error);
  if (error == kInetErrExtendedError) return FtpFailure(FtpOutcome::kRefused, error, response);
  return FtpFailure(FtpOutcome::kTransferFailed, error, response);
}

// A file of the server opened for reading, whose blocked read a stop ends:
// closing an Internet handle from another thread is how WinINet cancels a
// blocking call, so a watcher closes it the moment the stop event is set.
class StoppableRemoteFile {
 public:
  StoppableRemoteFile(HINTERNET connection, const std::string& remoteName, const ManualResetEvent* abort)
      : abort_(abort) {
    handle_ = FtpOpenFileA(connection, remoteName.c_str(), GENERIC_READ, FTP_TRANSFER_TYPE_BINARY, kContext);
    if (handle_ && abort_) watcher_ = std::thread([this] { CloseOnStop(); });
  }
  ~StoppableRemoteFile() {
    finished_.Set();
    if (watcher_.joinable()) watcher_.join();
    Close();
  }
  StoppableRemoteFile(const StoppableRemoteFile&) = delete;
  StoppableRemoteFile& operator=(const StoppableRemoteFile&) = delete;

  bool IsOpen() const { return handle_ != nullptr; }

  // Writes the file into local piece by piece; 0, an Internet error, a
  // system error of the local file, or kInetErrOperationCancelled.
  long CopyTo(HANDLE local) {
    std::vector<char> piece(kReadPiece);
    while (true) {
      if (Stopped()) return kInetErrOperationCancelled;
      DWORD got = 0;
      if (!InternetReadFile(handle_, piece.data(), kReadPiece, &got)) {
        return Stopped() ? kInetErrOperationCancelled : LastInternetError();
      }
      if (got == 0) return Stopped() ? kInetErrOperationCancelled : 0;
      DWORD written = 0;
      if (!WriteFile(local, piece.data(), got, &written, nullptr) || written != got) {
        return static_cast<long>(GetLastError());
      }
    }
  }

 private:
  bool Stopped() const { return abort_ && abort_->IsSet(); }

  void CloseOnStop() {
    if (WaitForAny({abort_, &finished_}, kInfinite) == 0) Close();
  }

  // Once, by whichever thread comes first.
  void Close() {
    HINTERNET handle = closing_.exchange(true) ? nullptr : handle_;
    if (handle) InternetCloseHandle(handle);
  }

  const ManualResetEvent* abort_;
  HINTERNET handle_ = nullptr;
  std::atomic<bool> closing_{false};
  ManualResetEvent finished_;
  std::thread watcher_;
};

}  // namespace

struct FtpClient::Session {
  std::string agent;
  FtpAccount account;
  FtpMode mode = FtpMode::kPassive;
  const ManualResetEvent* abort = nullptr;
  HINTERNET internet = nullptr;
  HINTERNET connection = nullptr;

  ~Session() {
    if (connection) InternetCloseHandle(connection);
    if (internet) InternetCloseHandle(internet);
  }

  // Opens the session and logs on, once; later calls reuse the connection.
  FtpResult Connect();
  bool Stopped() const { return abort && abort->IsSet(); }
};

FtpResult FtpClient::Session::Connect() {
  if (connection) return FtpResult {};
  if (!internet) {
    internet = InternetOpenA(agent.c_str(), INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr, 0);
    if (!internet) return FtpFailure(FtpOutcome::kNoSession, LastInternetError(), "");
  }
  std::string host;
  int port = 0;
  SplitServerAddress(account.server, &host, &port);
  const DWORD flags = mode == FtpMode::kPassive ? INTERNET_FLAG_PASSIVE : 0;
  connection = InternetConnectA(internet, HostForConnect(host).c_str(),
                                static_cast<INTERNET_PORT>(port), account.user.c_str(),
                                account.password.c_str(), INTERNET_SERVICE_FTP, flags, kContext);
  if (connection) return FtpResult {};
  const long error = LastInternetError();
  const std::string response = ServerReply(error);
  if (IsRefusedLogin(error)) return FtpFailure(FtpOutcome::kLoginRefused, error, response);
  return FtpFailure(FtpOutcome::kNotConnected, error, response);
}

FtpClient::FtpClient(const std::string& agent, const FtpAccount& account, FtpMode mode,
                     const ManualResetEvent* abort)
    : session_(std::make_unique<Session>()) {
  session_->agent = agent;
  session_->account = account;
  session_->mode = mode;
  session_->abort = abort;
}

FtpClient::~FtpClient() = default;

FtpResult FtpClient::PutFile(const std::string& localPath, const std::string& remoteName) {
  FtpResult connected = session_->Connect();
  if (!connected.Done()) return connected;
  if (session_->Stopped()) return FtpFailure(FtpOutcome::kTransferFailed, kInetErrOperationCancelled, "");
  if (FtpPutFileA(session_->connection, localPath.c_str(), remoteName.c_str(),
                  FTP_TRANSFER_TYPE_BINARY, kContext)) {
    return FtpResult {};
  }
  return TransferFailure(LastInternetError(), localPath);
}

FtpResult FtpClient::GetFile(const std::string& remoteName, const std::string& localPath) {
  FtpResult connected = session_->Connect();
  if (!connected.Done()) return connected;
  if (session_->Stopped()) return FtpFailure(FtpOutcome::kTransferFailed, kInetErrOperationCancelled, "");
  // Read piece by piece rather than by FtpGetFile, which gives a stop no
  // chance until the whole file is in.
  HANDLE local = CreateFileA(localPath.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (local == INVALID_HANDLE_VALUE) return TransferFailure(static_cast<long>(GetLastError()), localPath);
  long error = 0;
  {
    StoppableRemoteFile remote(session_->connection, remoteName, session_->abort);
    if (!remote.IsOpen()) {
      error = LastInternetError();
    } else {
      error = remote.CopyTo(local);
    }
  }
  CloseHandle(local);
  if (error == 0) return FtpResult {};
  if (error == kInetErrOperationCancelled) return FtpFailure(FtpOutcome::kTransferFailed, error, "");
  return TransferFailure(error, localPath);
}

FtpResult FtpClient::ReadFile(const std::string& remoteName, size_t maxBytes,
                              std::string* content) {
  FtpResult connected = session_->Connect();
  if (!connected.Done()) return connected;
  HINTERNET file = FtpOpenFileA(session_->connection, remoteName.c_str(), GENERIC_READ,
                                FTP_TRANSFER_TYPE_BINARY, kContext);
  if (!file) return TransferFailure(LastInternetError(), "");
  std::string text;
  std::vector<char> piece(kReadPiece);
  long error = 0;
  while (text.size() < maxBytes) {
    if (session_->Stopped()) {
      error = kInetErrOperationCancelled;
      break;
    }
    DWORD got = 0;
    const DWORD wanted = static_cast<DWORD>(std::min<size_t>(kReadPiece, maxBytes - text.size()));
    if (!InternetReadFile(file, piece.data(), wanted, &got)) {
      error = LastInternetError();
      break;
    }
    if (got == 0) break;
    text.append(piece.data(), got);
  }
  InternetCloseHandle(file);
  if (error != 0) return TransferFailure(error, "");
  *content = std::move(text);
  return FtpResult {};
}

}  // namespace platform
