#include "report/account_start.h"

AccountStart SettleAccountAtStart(CServerAccount& account) {
  if (!account.Load() && !account.IsDefaulted()) return AccountStart::kNeedsSetup;
  ServerAccount settled {account.GetServerAddress(), account.GetUserID(), account.GetPassword(), account.GetSiteID()};
  return account.Set(settled) ? AccountStart::kReady : AccountStart::kNotStored;
}
