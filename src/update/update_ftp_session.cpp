#include "update/update_ftp_session.h"

#include <algorithm>

#include "platform/file.h"
#include "update/update_files.h"

namespace {

// A version file is one short line.
constexpr size_t kMaxVersionLine = 1024;
constexpr size_t kMaxVersionFile = 64 * 1024;
// Bounds for a server that stops answering, so one dead session cannot hold
// back every later check.
constexpr long kConnectTimeoutSeconds = 60;
constexpr long kResponseTimeoutSeconds = 60;
constexpr long kStalledTransferSeconds = 120;

size_t OnData(char* data, size_t size, size_t count, void* context) {
  const auto* sink = static_cast<const std::function<bool(const char*, size_t)>*>(context);
  size_t bytes = size * count;
  try {
    return (*sink)(data, bytes) ? bytes : 0;
  } catch (...) {
    return 0;
  }
}

// libcurl calls this at least once a second, also while it waits for the
// server, so a stop never waits for a long transfer to end.
int OnProgress(void* context, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  return static_cast<const platform::ManualResetEvent*>(context)->IsSet() ? 1 : 0;
}

}  // namespace

CUpdateFtpSession::CUpdateFtpSession(const std::string& server, const std::string& userName,
                                     const std::string& password, const platform::ManualResetEvent& abort)
    : server_(server), abort_(abort), curl_(curl_easy_init(), curl_easy_cleanup) {
  CURL* curl = curl_.get();
  if (!curl) return;
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "ftp");
  curl_easy_setopt(curl, CURLOPT_USERNAME, userName.c_str());
  curl_easy_setopt(curl, CURLOPT_PASSWORD, password.c_str());
  // Active mode: the server connects back to us on the address the control
  // connection uses.
  curl_easy_setopt(curl, CURLOPT_FTPPORT, "-");
  curl_easy_setopt(curl, CURLOPT_TRANSFERTEXT, 0L);
  curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, kConnectTimeoutSeconds);
  curl_easy_setopt(curl, CURLOPT_SERVER_RESPONSE_TIMEOUT, kResponseTimeoutSeconds);
  curl_easy_setopt(curl, CURLOPT_ACCEPTTIMEOUT_MS, kResponseTimeoutSeconds * 1000);
  curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
  curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, kStalledTransferSeconds);
  curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, OnProgress);
  curl_easy_setopt(curl, CURLOPT_XFERINFODATA, const_cast<platform::ManualResetEvent*>(&abort_));
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, OnData);
}

CUpdateFtpSession::~CUpdateFtpSession() = default;

std::string CUpdateFtpSession::UrlOf(const std::string& remoteName) const {
  std::string url = "ftp://" + server_ + "/";
  if (char* escaped = curl_easy_escape(curl_.get(), remoteName.c_str(), static_cast<int>(remoteName.size()))) {
    url += escaped;
    curl_free(escaped);
  }
  return url;
}

CURLcode CUpdateFtpSession::Transfer(const std::string& remoteName, const DataSink& sink) {
  CURL* curl = curl_.get();
  if (!curl) return CURLE_FAILED_INIT;
  std::string url = UrlOf(remoteName);
  curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, const_cast<DataSink*>(&sink));
  CURLcode result = curl_easy_perform(curl);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, nullptr);
  return result;
}

bool CUpdateFtpSession::ReadFirstLine(const std::string& remoteName, std::string* line) {
  std::string text;
  size_t received = 0;
  // A small file is read to its end, so the session's connection stays
  // usable for the download; a large one is no version file and is cut off.
  CURLcode result = Transfer(remoteName, [&](const char* data, size_t size) {
    received += size;
    if (text.find('\n') == std::string::npos) text.append(data, std::min(size, kMaxVersionLine));
    return received <= kMaxVersionFile;
  });
  if (result != CURLE_OK && !(result == CURLE_WRITE_ERROR && received > kMaxVersionFile)) return false;
  text.resize(std::min(text.find('\n'), kMaxVersionLine));
  if (!text.empty() && text.back() == '\r') text.pop_back();
  *line = text;
  return true;
}

bool CUpdateFtpSession::GetFile(const std::string& remoteName, const std::string& localName) {
  if (platform::FileExists(localName) || platform::DirectoryExists(localName)) return false;
  std::string partial = PartialDownloadName(localName);
  platform::File file;
  if (!file.Open(partial, platform::File::Access::kWrite, platform::File::Disposition::kCreateAlways)) {
    return false;
  }
  bool written = true;
  CURLcode result = Transfer(remoteName, [&](const char* data, size_t size) {
    written = file.Write(data, size);
    return written;
  });
  bool complete = result == CURLE_OK && written && file.Flush();
  file.Close();
  // Checked again because the rename would replace a file that appeared
  // during the transfer.
  if (complete && !platform::FileExists(localName) && platform::ReplaceFile(partial, localName)) return true;
  platform::DeleteFile(partial);
  return false;
}
