#include "update/update_ftp_session.h"

#include <algorithm>

#include "platform/file.h"
#include "update/update_files.h"

namespace {

// A version file is one short line. A small file is read to its end, so the
// session's connection stays usable for the download; a large one is no
// version file and is cut off.
constexpr size_t kMaxVersionLine = 1024;
constexpr size_t kMaxVersionFile = 64 * 1024;

}  // namespace

CUpdateFtpSession::CUpdateFtpSession(const std::string& agent, const std::string& server,
                                     const std::string& userName, const std::string& password,
                                     const platform::ManualResetEvent& abort)
    : client_(agent, {server, userName, password}, platform::FtpMode::kActive, &abort) {}

CUpdateFtpSession::~CUpdateFtpSession() = default;

bool CUpdateFtpSession::ReadFirstLine(const std::string& remoteName, std::string* line) {
  std::string text;
  if (!client_.ReadFile(remoteName, kMaxVersionFile, &text).Done()) return false;
  text.resize(std::min(text.find('\n'), kMaxVersionLine));
  if (!text.empty() && text.back() == '\r') text.pop_back();
  *line = text;
  return true;
}

bool CUpdateFtpSession::GetFile(const std::string& remoteName, const std::string& localName) {
  if (platform::FileExists(localName) || platform::DirectoryExists(localName)) return false;
  // What an interrupted run left behind is no use: the download starts over.
  std::string partial = PartialDownloadName(localName);
  platform::DeleteFile(partial);
  const bool complete = client_.GetFile(remoteName, partial).Done();
  // Checked again because the rename would replace a file that appeared
  // during the transfer.
  if (complete && !platform::FileExists(localName) && platform::ReplaceFile(partial, localName)) return true;
  platform::DeleteFile(partial);
  return false;
}
