#include "report/ftp_put.h"

#include <curl/curl.h>

#include <memory>

#include "common/strings.h"
#include "platform/file.h"
#include "report/internet_errors.h"
#include "update/curl_global.h"

namespace {

constexpr int kDefaultFtpPort = 21;
// The Internet layer's own defaults: a connection or a server reply that
// takes longer than a minute, or a transfer stalled for a minute, fails.
constexpr long kConnectTimeoutSeconds = 60;
constexpr long kResponseTimeoutSeconds = 60;
constexpr long kStallSeconds = 60;
// Describe cuts each log message, detail included, to this many characters.
constexpr size_t kMaxMessage = 1024;

using CurlHandle = std::unique_ptr<CURL, decltype(&curl_easy_cleanup)>;
using UrlHandle = std::unique_ptr<CURLU, decltype(&curl_url_cleanup)>;

// Both curl callbacks share this record through their user pointer, and Classify reads its flags
// after curl_easy_perform returns.
struct Transfer {
  platform::File file;
  bool readFailed = false;
  bool loggedIn = false;
};

// Returns the bytes read, up to size times count. A zero-byte read at the end of the file tells
// curl the upload is complete. A failed read aborts the transfer and is flagged, so Classify
// blames the local file.
size_t ReadLocalFile(char* buffer, size_t size, size_t count, void* user) {
  Transfer* transfer = static_cast<Transfer*>(user);
  size_t got = 0;
  if (!transfer->file.Read(buffer, size * count, &got)) {
    transfer->readFailed = true;
    return CURL_READFUNC_ABORT;
  }
  return got;
}

// The server's replies arrive here line by line. "230" answers a login
// that was accepted: from then on a failure belongs to the store.
size_t WatchReply(char* line, size_t size, size_t count, void* user) {
  Transfer* transfer = static_cast<Transfer*>(user);
  size_t length = size * count;
  // Only "230 " with a space matches: a multi-line FTP reply repeats the code with a dash on its
  // earlier lines and a space on its last.
  if (length >= 4 && line[0] == '2' && line[1] == '3' && line[2] == '0' && line[3] == ' ') {
    transfer->loggedIn = true;
  }
  return length;
}

// Translates a curl failure into the Internet error code the log carries; codes not listed become
// kInetErrInternalError.
long InternetErrorOf(CURLcode code) {
  switch (code) {
    case CURLE_LOGIN_DENIED: return kInetErrIncorrectPassword;
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY: return kInetErrNameNotResolved;
    case CURLE_COULDNT_CONNECT: return kInetErrCannotConnect;
    case CURLE_OPERATION_TIMEDOUT:
    case CURLE_FTP_ACCEPT_TIMEOUT: return kInetErrTimeout;
    case CURLE_URL_MALFORMAT: return kInetErrInvalidUrl;
    case CURLE_GOT_NOTHING:
    case CURLE_PARTIAL_FILE: return kInetErrConnectionAborted;
    case CURLE_SEND_ERROR:
    case CURLE_RECV_ERROR: return kInetErrConnectionReset;
    case CURLE_WEIRD_SERVER_REPLY:
    case CURLE_FTP_WEIRD_PASV_REPLY:
    case CURLE_FTP_WEIRD_227_FORMAT:
    case CURLE_FTP_CANT_GET_HOST:
    case CURLE_FTP_COULDNT_SET_TYPE:
    case CURLE_FTP_PORT_FAILED:
    case CURLE_FTP_ACCEPT_FAILED:
    case CURLE_REMOTE_ACCESS_DENIED:
    case CURLE_UPLOAD_FAILED:
    case CURLE_REMOTE_DISK_FULL:
    case CURLE_REMOTE_FILE_EXISTS:
    case CURLE_QUOTE_ERROR: return kInetErrExtendedError;
    default: return kInetErrInternalError;
  }
}

// The server answered the store itself with a refusal.
bool IsStoreRefusal(CURLcode code) {
  return code == CURLE_UPLOAD_FAILED || code == CURLE_REMOTE_ACCESS_DENIED || code == CURLE_REMOTE_DISK_FULL ||
         code == CURLE_REMOTE_FILE_EXISTS || code == CURLE_QUOTE_ERROR;
}

// For example, a timeout with detail "Timeout was reached" gives "The operation timed out (Timeout
// was reached)", cut to kMaxMessage characters.
std::string Describe(long inetError, const std::string& detail) {
  std::string text = InternetErrorText(inetError);
  if (!detail.empty()) text += " (" + detail + ")";
  return text.substr(0, kMaxMessage);
}

FtpPutResult Failure(FtpPutOutcome outcome, long inetError, const std::string& detail) {
  return FtpPutResult {outcome, inetError, Describe(inetError, detail)};
}

// ftp://host:port/remoteName; false for a host the URL cannot hold.
bool BuildUrl(const FtpPutRequest& request, CURLU* url) {
  std::string host;
  int port = kDefaultFtpPort;
  SplitServerAddress(request.server, &host, &port);
  const std::string path = "/" + request.remoteName;
  // CURLU_URLENCODE percent-encodes the remote name, so a name with spaces still forms a valid
  // path. If curl rejects any part, the whole URL fails.
  return curl_url_set(url, CURLUPART_SCHEME, "ftp", 0) == CURLUE_OK &&
         curl_url_set(url, CURLUPART_HOST, host.c_str(), 0) == CURLUE_OK &&
         curl_url_set(url, CURLUPART_PORT, std::to_string(port).c_str(), 0) == CURLUE_OK &&
         curl_url_set(url, CURLUPART_PATH, path.c_str(), CURLU_URLENCODE) == CURLUE_OK;
}

void SetOptions(CURL* curl, CURLU* url, const FtpPutRequest& request, Transfer* transfer, char* errorBuffer) {
  curl_easy_setopt(curl, CURLOPT_CURLU, url);
  curl_easy_setopt(curl, CURLOPT_USERAGENT, "Trellane/1.0");
  curl_easy_setopt(curl, CURLOPT_USERNAME, request.user.c_str());
  curl_easy_setopt(curl, CURLOPT_PASSWORD, request.password.c_str());
  curl_easy_setopt(curl, CURLOPT_UPLOAD, 1L);
  curl_easy_setopt(curl, CURLOPT_TRANSFERTEXT, 0L);  // binary
  curl_easy_setopt(curl, CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(transfer->file.Size()));
  curl_easy_setopt(curl, CURLOPT_READFUNCTION, ReadLocalFile);
  curl_easy_setopt(curl, CURLOPT_READDATA, transfer);
  curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, WatchReply);
  curl_easy_setopt(curl, CURLOPT_HEADERDATA, transfer);
  curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errorBuffer);
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);  // several threads; no alarm signals
  curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, kConnectTimeoutSeconds);
  curl_easy_setopt(curl, CURLOPT_SERVER_RESPONSE_TIMEOUT, kResponseTimeoutSeconds);
  // Together with LOW_SPEED_TIME, fewer than one byte per second for kStallSeconds in a row ends
  // the transfer with a timeout.
  curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
  curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, kStallSeconds);
  // Passive mode: no CURLOPT_FTPPORT. EPSV is tried first and PASV after it.
}

FtpPutResult Classify(CURLcode code, const Transfer& transfer, const char* errorBuffer) {
  // The error buffer holds curl's specific message when it wrote one; otherwise the generic text
  // for the code is used.
  std::string detail = errorBuffer[0] ? errorBuffer : curl_easy_strerror(code);
  // Checked first, because an aborted read ends curl with an abort code that says nothing about
  // the server.
  if (transfer.readFailed) return Failure(FtpPutOutcome::kLocalFile, kInetErrInternalError, detail);
  long inetError = InternetErrorOf(code);
  // Without a "230" reply, the failure happened before or during the login, whatever the curl
  // code.
  if (code == CURLE_LOGIN_DENIED || !transfer.loggedIn) return Failure(FtpPutOutcome::kNotConnected, inetError, detail);
  if (IsStoreRefusal(code)) return Failure(FtpPutOutcome::kStoreRefused, inetError, detail);
  return Failure(FtpPutOutcome::kTransferFailed, inetError, detail);
}

}  // namespace

// For example, "host:2121" gives "host" and 2121, and "[::1]:2121" gives "[::1]" and 2121, while
// "::1" stays whole with port 21.
void SplitServerAddress(const std::string& server, std::string* host, int* port) {
  *host = server;
  *port = kDefaultFtpPort;
  size_t colon = server.rfind(':');
  // No colon, or only a leading one, leaves the whole text as the host.
  if (colon == std::string::npos || colon == 0) return;
  // A bare IPv6 address has colons of its own; it needs brackets to carry a port.
  bool bracketed = server.front() == '[' && server[colon - 1] == ']';
  // An unbracketed text with more than one colon is taken as a bare IPv6 address.
  if (!bracketed && server.find(':') != colon) return;
  uint16_t value = 0;
  if (!ParsePortNumber(std::string_view(server).substr(colon + 1), &value)) return;
  *host = server.substr(0, colon);
  *port = value;
}

FtpPutResult FtpPutFile(const FtpPutRequest& request) {
  if (!InitCurlOnce()) return Failure(FtpPutOutcome::kNoSession, kInetErrSessionNotOpened, "");
  CurlHandle curl(curl_easy_init(), curl_easy_cleanup);
  UrlHandle url(curl_url(), curl_url_cleanup);
  if (!curl || !url) return Failure(FtpPutOutcome::kNoSession, kInetErrSessionNotOpened, "");
  // A URL that cannot be built is logged with the server text in quotes, so stray spaces show.
  if (!BuildUrl(request, url.get())) {
    return Failure(FtpPutOutcome::kNotConnected, kInetErrNameNotResolved, "\"" + request.server + "\"");
  }
  Transfer transfer;
  if (!transfer.file.Open(request.localPath, platform::File::Access::kRead,
                          platform::File::Disposition::kOpenExisting, platform::File::Share::kShared)) {
    return Failure(FtpPutOutcome::kLocalFile, kInetErrInternalError, "cannot open " + request.localPath);
  }
  // Zeroed so that Classify can tell when curl wrote no message into it.
  char errorBuffer[CURL_ERROR_SIZE] = {};
  SetOptions(curl.get(), url.get(), request, &transfer, errorBuffer);
  CURLcode code = curl_easy_perform(curl.get());
  if (code == CURLE_OK) return FtpPutResult {FtpPutOutcome::kStored, 0, std::string()};
  return Classify(code, transfer, errorBuffer);
}
