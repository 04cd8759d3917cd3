#include "report/report_upload.h"

#include <atomic>
#include <ctime>

#include "config/settings.h"
#include "config/string_resources.h"
#include "platform/errors.h"
#include "platform/ftp_client.h"
#include "platform/ftp_client_errors.h"
#include "report/remote_file_name.h"

namespace {

// A refused login is logged once for as long as the library is loaded: a
// wrong password would otherwise fill the log once a minute.
std::atomic<bool> loginErrorReported {false};

// Users mail this log around, so the password never appears in it.
constexpr char kMaskedPassword[] = "********";
constexpr char kAgent[] = "Trellane/1.0";

using platform::FtpOutcome;

void LogInternetError(const ServerAccount& account, const platform::FtpResult& result) {
  CSettings& settings = TheSettings();
  if (result.outcome == FtpOutcome::kLoginRefused) {
    if (!loginErrorReported.exchange(true)) settings.LogString(kIdsInvalidLogin);
    return;
  }
  settings.LogPrintf("FTP Error: %d, 1=%s, 2=%s, 3=%s", static_cast<int>(result.errorCode),
                     account.serverAddress.c_str(), account.userID.c_str(), kMaskedPassword);
  settings.LogStringArg(kIdsSendDataError, result.message);
}

bool SendReportUnguarded(const ServerAccount& account, const std::string& reportPath) {
  platform::FtpClient client(kAgent, {account.serverAddress, account.userID, account.password},
                             platform::FtpMode::kPassive);
  const platform::FtpResult result =
      client.PutFile(reportPath, NextRemoteFileName(account.siteID, std::time(nullptr)));
  CSettings& settings = TheSettings();
  switch (result.outcome) {
    case FtpOutcome::kDone:
      return true;
    case FtpOutcome::kNoSession:
      settings.LogPrintf("SendData() Error: %s. Not sending.", result.message.c_str());
      return false;
    case FtpOutcome::kNotConnected:
    case FtpOutcome::kLoginRefused:
      LogInternetError(account, result);
      return false;
    case FtpOutcome::kRefused:
    case FtpOutcome::kLocalFile:
      settings.LogPrintf("Error in FTP PutFile statement of SendData.");
      return false;
    case FtpOutcome::kTransferFailed:
      // The connection broke after the login: the store failed, and why.
      settings.LogPrintf("Error in FTP PutFile statement of SendData.");
      LogInternetError(account, result);
      return false;
  }
  return false;
}

}  // namespace

bool SendReport(const ServerAccount& account, const std::string& reportPath) {
  try {
    return SendReportUnguarded(account, reportPath);
  } catch (...) {
    TheSettings().LogPrintf("SendData() Unknown Error: Error Code %d. Could not send data.",
                            static_cast<int>(platform::LastErrorCode()));
    return false;
  }
}
