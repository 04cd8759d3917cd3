// The FTP client on libcurl. One easy handle per session, so the transfers
// of a session reuse its logged-in connection the way a WinINet connection
// handle does; libcurl's results are turned into WinINet's numbers here.
#include <curl/curl.h>

#include <algorithm>
#include <functional>

#include "platform/errors.h"
#include "platform/event.h"
#include "platform/file.h"
#include "platform/ftp_client.h"
#include "platform/ftp_client_errors.h"

namespace platform {
namespace {

// Bounds for a server that stops answering, as WinINet has them: a
// connection or a server reply that takes longer than a minute, or a
// transfer stalled for a minute, fails.
constexpr long kConnectTimeoutSeconds = 60;
constexpr long kResponseTimeoutSeconds = 60;
constexpr long kStallSeconds = 60;

// libcurl's global state: set up once, on first use, and released when the
// program (or the library holding this code) is unloaded.
class CurlGlobalState {
 public:
  CurlGlobalState() : ready_(curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK) {}
  ~CurlGlobalState() {
    if (ready_) curl_global_cleanup();
  }
  CurlGlobalState(const CurlGlobalState&) = delete;
  CurlGlobalState& operator=(const CurlGlobalState&) = delete;
  bool ready() const { return ready_; }

 private:
  bool ready_;
};

bool InitCurlOnce() {
  // A function's static is built once even when threads race to it.
  static CurlGlobalState state;
  return state.ready();
}

long InternetErrorOf(CURLcode code) {
  switch (code) {
    case CURLE_LOGIN_DENIED: return kInetErrIncorrectPassword;
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY: return kInetErrNameNotResolved;
    case CURLE_COULDNT_CONNECT: return kInetErrCannotConnect;
    case CURLE_OPERATION_TIMEDOUT:
    case CURLE_FTP_ACCEPT_TIMEOUT: return kInetErrTimeout;
    case CURLE_URL_MALFORMAT: return kInetErrInvalidUrl;
    case CURLE_ABORTED_BY_CALLBACK: return kInetErrOperationCancelled;
    case CURLE_GOT_NOTHING:
    case CURLE_PARTIAL_FILE: return kInetErrConnectionAborted;
    case CURLE_SEND_ERROR:
    case CURLE_RECV_ERROR: return kInetErrConnectionReset;
    case CURLE_WEIRD_SERVER_REPLY:
    case CURLE_FTP_WEIRD_PASV_REPLY:
    case CURLE_FTP_WEIRD_227_FORMAT:
    case CURLE_FTP_CANT_GET_HOST:
    case CURLE_FTP_COULDNT_SET_TYPE:
    case CURLE_FTP_COULDNT_RETR_FILE:
    case CURLE_FTP_PORT_FAILED:
    case CURLE_FTP_ACCEPT_FAILED:
    case CURLE_REMOTE_ACCESS_DENIED:
    case CURLE_REMOTE_FILE_NOT_FOUND:
    case CURLE_UPLOAD_FAILED:
    case CURLE_REMOTE_DISK_FULL:
    case CURLE_REMOTE_FILE_EXISTS:
    case CURLE_QUOTE_ERROR: return kInetErrExtendedError;
    default: return kInetErrInternalError;
  }
}

// The server answered the transfer itself with a refusal.
bool IsTransferRefusal(CURLcode code) {
  return code == CURLE_UPLOAD_FAILED || code == CURLE_REMOTE_ACCESS_DENIED ||
         code == CURLE_REMOTE_DISK_FULL || code == CURLE_REMOTE_FILE_EXISTS ||
         code == CURLE_REMOTE_FILE_NOT_FOUND || code == CURLE_FTP_COULDNT_RETR_FILE ||
         code == CURLE_QUOTE_ERROR;
}

using DataSink = std::function<bool(const char* data, size_t size)>;
using DataSource = std::function<bool(char* buffer, size_t size, size_t* got)>;

// What libcurl's callbacks see of a session.
struct TransferState {
  // Set once the server accepted the login: from then on a failure belongs
  // to a transfer. It stays set, because later transfers reuse the connection.
  bool loggedIn = false;
  // The local side failed; its system error code.
  long localError = 0;
  const DataSink* sink = nullptr;
  const DataSource* source = nullptr;
};

size_t OnData(char* data, size_t size, size_t count, void* context) {
  auto* state = static_cast<TransferState*>(context);
  const size_t bytes = size * count;
  try {
    return (*state->sink)(data, bytes) ? bytes : 0;
  } catch (...) {
    return 0;
  }
}

size_t OnRead(char* buffer, size_t size, size_t count, void* context) {
  auto* state = static_cast<TransferState*>(context);
  size_t got = 0;
  if (!(*state->source)(buffer, size * count, &got)) return CURL_READFUNC_ABORT;
  return got;
}

// The server's replies arrive here line by line. "230" answers a login
// that was accepted.
size_t OnReply(char* line, size_t size, size_t count, void* context) {
  auto* state = static_cast<TransferState*>(context);
  const size_t length = size * count;
  if (length >= 4 && line[0] == '2' && line[1] == '3' && line[2] == '0' && line[3] == ' ') {
    state->loggedIn = true;
  }
  return length;
}

// libcurl calls this at least once a second, also while it waits for the
// server, so a stop never waits for a long transfer to end.
int OnProgress(void* context, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  const auto* abort = static_cast<const ManualResetEvent*>(context);
  return abort && abort->IsSet() ? 1 : 0;
}

}  // namespace

struct FtpClient::Session {
  std::string agent;
  FtpAccount account;
  const ManualResetEvent* abort = nullptr;
  std::unique_ptr<CURL, void (*)(CURL*)> curl {nullptr, curl_easy_cleanup};
  std::unique_ptr<CURLU, void (*)(CURLU*)> url {nullptr, curl_url_cleanup};
  char errorBuffer[CURL_ERROR_SIZE] = {};
  TransferState state;

  void SetOptions(FtpMode mode);
  bool PointAt(const std::string& remoteName);
  FtpResult Prepare(const std::string& remoteName);
  CURLcode Perform(bool upload, curl_off_t uploadSize);
  FtpResult Classify(CURLcode code, const std::string& localPath);
};

void FtpClient::Session::SetOptions(FtpMode mode) {
  CURL* handle = curl.get();
  curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);  // several threads; no alarm signals
  curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, "ftp");
  curl_easy_setopt(handle, CURLOPT_USERAGENT, agent.c_str());
  curl_easy_setopt(handle, CURLOPT_USERNAME, account.user.c_str());
  curl_easy_setopt(handle, CURLOPT_PASSWORD, account.password.c_str());
  curl_easy_setopt(handle, CURLOPT_TRANSFERTEXT, 0L);  // binary
  // Passive mode tries EPSV first and PASV after it; active mode has the
  // server connect back to the address the control connection uses.
  if (mode == FtpMode::kActive) curl_easy_setopt(handle, CURLOPT_FTPPORT, "-");
  curl_easy_setopt(handle, CURLOPT_CONNECTTIMEOUT, kConnectTimeoutSeconds);
  curl_easy_setopt(handle, CURLOPT_SERVER_RESPONSE_TIMEOUT, kResponseTimeoutSeconds);
  curl_easy_setopt(handle, CURLOPT_ACCEPTTIMEOUT_MS, kResponseTimeoutSeconds * 1000);
  curl_easy_setopt(handle, CURLOPT_LOW_SPEED_LIMIT, 1L);
  curl_easy_setopt(handle, CURLOPT_LOW_SPEED_TIME, kStallSeconds);
  curl_easy_setopt(handle, CURLOPT_ERRORBUFFER, errorBuffer);
  curl_easy_setopt(handle, CURLOPT_HEADERFUNCTION, OnReply);
  curl_easy_setopt(handle, CURLOPT_HEADERDATA, &state);
  curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, OnData);
  curl_easy_setopt(handle, CURLOPT_WRITEDATA, &state);
  curl_easy_setopt(handle, CURLOPT_READFUNCTION, OnRead);
  curl_easy_setopt(handle, CURLOPT_READDATA, &state);
  if (abort) {
    curl_easy_setopt(handle, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(handle, CURLOPT_XFERINFOFUNCTION, OnProgress);
    curl_easy_setopt(handle, CURLOPT_XFERINFODATA, const_cast<ManualResetEvent*>(abort));
  }
}

// ftp://host:port/remoteName; false for a host the URL cannot hold.
bool FtpClient::Session::PointAt(const std::string& remoteName) {
  std::string host;
  int port = 0;
  SplitServerAddress(account.server, &host, &port);
  const std::string path = "/" + remoteName;
  CURLU* target = url.get();
  return curl_url_set(target, CURLUPART_SCHEME, "ftp", 0) == CURLUE_OK &&
         curl_url_set(target, CURLUPART_HOST, host.c_str(), 0) == CURLUE_OK &&
         curl_url_set(target, CURLUPART_PORT, std::to_string(port).c_str(), 0) == CURLUE_OK &&
         curl_url_set(target, CURLUPART_PATH, path.c_str(), CURLU_URLENCODE) == CURLUE_OK &&
         curl_easy_setopt(curl.get(), CURLOPT_CURLU, target) == CURLE_OK;
}

// A session without libcurl, or a server address no URL can hold, fails
// before any connection is tried.
FtpResult FtpClient::Session::Prepare(const std::string& remoteName) {
  if (!curl || !url) return FtpFailure(FtpOutcome::kNoSession, kInetErrSessionNotOpened, "");
  if (!PointAt(remoteName)) {
    return FtpFailure(FtpOutcome::kNotConnected, kInetErrNameNotResolved,
                      "\"" + account.server + "\"");
  }
  return FtpResult {};
}

CURLcode FtpClient::Session::Perform(bool upload, curl_off_t uploadSize) {
  errorBuffer[0] = '\0';
  state.localError = 0;
  curl_easy_setopt(curl.get(), CURLOPT_UPLOAD, upload ? 1L : 0L);
  curl_easy_setopt(curl.get(), CURLOPT_INFILESIZE_LARGE, upload ? uploadSize : curl_off_t {-1});
  return curl_easy_perform(curl.get());
}

FtpResult FtpClient::Session::Classify(CURLcode code, const std::string& localPath) {
  if (code == CURLE_OK) return FtpResult {};
  if (state.localError != 0) return FtpFailure(FtpOutcome::kLocalFile, state.localError, localPath);
  const std::string detail = errorBuffer[0] ? errorBuffer : curl_easy_strerror(code);
  const long inetError = InternetErrorOf(code);
  if (code == CURLE_LOGIN_DENIED) return FtpFailure(FtpOutcome::kLoginRefused, inetError, detail);
  if (!state.loggedIn) return FtpFailure(FtpOutcome::kNotConnected, inetError, detail);
  if (IsTransferRefusal(code)) return FtpFailure(FtpOutcome::kRefused, inetError, detail);
  return FtpFailure(FtpOutcome::kTransferFailed, inetError, detail);
}

FtpClient::FtpClient(const std::string& agent, const FtpAccount& account, FtpMode mode,
                     const ManualResetEvent* abort)
    : session_(std::make_unique<Session>()) {
  session_->agent = agent;
  session_->account = account;
  session_->abort = abort;
  if (!InitCurlOnce()) return;
  session_->curl.reset(curl_easy_init());
  session_->url.reset(curl_url());
  if (session_->curl && session_->url) session_->SetOptions(mode);
}

FtpClient::~FtpClient() = default;

FtpResult FtpClient::PutFile(const std::string& localPath, const std::string& remoteName) {
  Session& session = *session_;
  const FtpResult prepared = session.Prepare(remoteName);
  if (!prepared.Done()) return prepared;
  File file;
  if (!file.Open(localPath, File::Access::kRead, File::Disposition::kOpenExisting,
                 File::Share::kShared)) {
    return FtpFailure(FtpOutcome::kLocalFile, LastErrorCode(), localPath);
  }
  const DataSource source = [&](char* buffer, size_t size, size_t* got) {
    if (file.Read(buffer, size, got)) return true;
    session.state.localError = LastErrorCode();
    return false;
  };
  session.state.source = &source;
  const CURLcode code = session.Perform(true, static_cast<curl_off_t>(file.Size()));
  session.state.source = nullptr;
  return session.Classify(code, localPath);
}

FtpResult FtpClient::GetFile(const std::string& remoteName, const std::string& localPath) {
  Session& session = *session_;
  const FtpResult prepared = session.Prepare(remoteName);
  if (!prepared.Done()) return prepared;
  if (FileExists(localPath) || DirectoryExists(localPath)) {
    return FtpFailure(FtpOutcome::kLocalFile, kErrFileExists, localPath);
  }
  File file;
  if (!file.Open(localPath, File::Access::kWrite, File::Disposition::kCreateAlways)) {
    return FtpFailure(FtpOutcome::kLocalFile, LastErrorCode(), localPath);
  }
  const DataSink sink = [&](const char* data, size_t size) {
    if (file.Write(data, size)) return true;
    session.state.localError = LastErrorCode();
    return false;
  };
  session.state.sink = &sink;
  CURLcode code = session.Perform(false, 0);
  session.state.sink = nullptr;
  if (code == CURLE_OK && !file.Flush()) {
    session.state.localError = LastErrorCode();
    code = CURLE_WRITE_ERROR;
  }
  return session.Classify(code, localPath);
}

FtpResult FtpClient::ReadFile(const std::string& remoteName, size_t maxBytes,
                              std::string* content) {
  Session& session = *session_;
  const FtpResult prepared = session.Prepare(remoteName);
  if (!prepared.Done()) return prepared;
  std::string text;
  bool cutOff = false;
  const DataSink sink = [&](const char* data, size_t size) {
    const size_t room = maxBytes - text.size();
    text.append(data, std::min(size, room));
    cutOff = size > room;
    return !cutOff;
  };
  session.state.sink = &sink;
  const CURLcode code = session.Perform(false, 0);
  session.state.sink = nullptr;
  // Ending the transfer once enough has arrived is no failure.
  if (code != CURLE_OK && !(code == CURLE_WRITE_ERROR && cutOff)) return session.Classify(code, "");
  *content = std::move(text);
  return FtpResult {};
}

}  // namespace platform
