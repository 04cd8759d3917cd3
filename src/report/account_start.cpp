#include "report/account_start.h"

#include "config/settings.h"
#include "platform/errors.h"
#include "platform/registry.h"

namespace {

// Load reads a key that cannot be opened as a missing account; here a key
// that is missing is told apart from one the registry failed to read.
bool SettingsKeyUnreadable() {
  platform::RegistryKey key;
  long result = key.Open(platform::Hive::kLocalMachine, kSettingsKey, platform::RegAccess::kRead);
  if (result == platform::kErrSuccess || result == platform::kErrFileNotFound ||
      result == platform::kErrPathNotFound) {
    return false;
  }
  TheSettings().LogPrintf(
      "SettleAccountAtStart() Error %ld: %s %s The server account cannot be read; the run ends without reporting "
      "and the registry is left as it is.",
      result, platform::ErrorMessage(result).c_str(), platform::LastRegistryError().c_str());
  return true;
}

}  // namespace

AccountStart SettleAccountAtStart(CServerAccount& account) {
  if (!account.Load() && !account.IsDefaulted()) {
    return SettingsKeyUnreadable() ? AccountStart::kUnreadable : AccountStart::kNeedsSetup;
  }
  ServerAccount settled {account.GetServerAddress(), account.GetUserID(), account.GetPassword(), account.GetSiteID()};
  if (account.Set(settled)) return AccountStart::kReady;
  TheSettings().LogPrintf("SettleAccountAtStart() Error: The server account could not be stored (%s). The run ends.",
                          platform::LastRegistryError().c_str());
  return AccountStart::kNotStored;
}
