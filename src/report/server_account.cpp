#include "report/server_account.h"

#include "config/server_defaults.h"
#include "config/settings.h"
#include "platform/errors.h"
#include "platform/registry.h"
#include "platform/registry_text.h"

using platform::RegistryKey;

namespace {

// A value that does not fit the 260-byte buffer is not read and counts as
// missing, like one that is not there.
std::string ReadAccountValue(const RegistryKey& key, const char* name) {
  std::string text;
  platform::ReadRegistryText(key, name, &text);
  return text;
}

// Empty or an older default: the current default takes its place.
bool ReplaceDefault(std::string* value, const char* olderDefault, const char* currentDefault) {
  if (!value->empty() && *value != olderDefault) return false;
  *value = currentDefault;
  return true;
}

std::string Cut(const std::string& value) { return value.substr(0, kMaxAccountValue); }

std::string ReportPathFor(const std::string& siteID) { return siteID.empty() ? std::string() : siteID + ".xml"; }

}  // namespace

CServerAccount::~CServerAccount() = default;

bool CServerAccount::Load() {
  MutexLock guard(lock_);
  RegistryKey key;
  if (key.Open(platform::Hive::kLocalMachine, kSettingsKey, platform::RegAccess::kRead) != platform::kErrSuccess) {
    defaulted_ = false;
    values_.serverAddress = kDefaultServerHost;
    values_.userID = kDefaultUserID;
    values_.password = kDefaultPassword;
    return false;
  }
  bool complete = true;
  values_.serverAddress = ReadAccountValue(key, "NetSiteIP");
  if (ReplaceDefault(&values_.serverAddress, kOlderServerHost, kDefaultServerHost)) {
    defaulted_ = true;
    complete = false;
  }
  values_.userID = ReadAccountValue(key, "NetUserID");
  if (ReplaceDefault(&values_.userID, kOlderDefaultUserID, kDefaultUserID)) {
    defaulted_ = true;
    complete = false;
  }
  values_.password = ReadAccountValue(key, "NetPassword");
  if (ReplaceDefault(&values_.password, kOlderDefaultPassword, kDefaultPassword)) {
    defaulted_ = true;
    complete = false;
  }
  values_.siteID = ReadAccountValue(key, "NetSiteID");
  reportPath_ = ReportPathFor(values_.siteID);
  if (values_.siteID.empty()) {
    // Without a site id there is nothing to report under; the caller asks.
    defaulted_ = false;
    return false;
  }
  return complete;
}

bool CServerAccount::IsDefaulted() const {
  MutexLock guard(lock_);
  return defaulted_;
}

std::string CServerAccount::GetServerAddress() const {
  MutexLock guard(lock_);
  return values_.serverAddress.empty() ? std::string(kDefaultServerHost) : values_.serverAddress;
}

std::string CServerAccount::GetUserID() const {
  MutexLock guard(lock_);
  return values_.userID.empty() ? std::string(kDefaultUserID) : values_.userID;
}

std::string CServerAccount::GetPassword() const {
  MutexLock guard(lock_);
  return values_.password.empty() ? std::string(kDefaultPassword) : values_.password;
}

std::string CServerAccount::GetSiteID() const {
  MutexLock guard(lock_);
  return values_.siteID;
}

bool CServerAccount::Set(const ServerAccount& account) {
  ServerAccount stored {Cut(account.serverAddress), Cut(account.userID), Cut(account.password), Cut(account.siteID)};
  {
    MutexLock guard(lock_);
    values_ = stored;
    reportPath_ = ReportPathFor(stored.siteID);
  }
  return Save(stored);
}

bool CServerAccount::Save(const ServerAccount& account) {
  RegistryKey key;
  if (key.Create(platform::Hive::kLocalMachine, kSettingsKey) != platform::kErrSuccess) return false;
  // Each write's result is not looked at: the account in use is the one in
  // memory, and a value that failed to store is asked for again next start.
  key.SetString("NetUserID", Cut(account.userID));
  key.SetString("NetPassword", Cut(account.password));
  key.SetString("NetSiteID", Cut(account.siteID));
  key.SetString("NetSiteIP", Cut(account.serverAddress));
  return true;
}

ServerAccount CServerAccount::Values(std::string* reportPath) const {
  MutexLock guard(lock_);
  if (reportPath) *reportPath = reportPath_;
  return values_;
}
