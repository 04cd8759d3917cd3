#pragma once
// Whether a run can start reporting with the stored account, without asking.
#include "report/server_account.h"

enum class AccountStart {
  kReady,       // the account is complete and stored, defaults included
  kNeedsSetup,  // no settings key or no site id: the Setup dialog must ask
  kNotStored,   // the settings key cannot be written: the run ends
  kUnreadable,  // the registry cannot be read (a damaged hive): the run ends, nothing is asked or written
};

// Loads the account. When it is complete, or only needed defaults or the
// replacement of older defaults, stores it back (so the registry holds the
// values in use) and returns kReady, or logs and returns kNotStored when
// that fails. An account that could not be read is not a missing one: the
// registry's error, with the hive's file and line, is logged and
// kUnreadable returned.
AccountStart SettleAccountAtStart(CServerAccount& account);
