#pragma once
// The site's FTP account on the Vududizir server: four values kept in the
// agent's settings key, their defaults, and the replacement of the defaults
// earlier releases stored.
#include <mutex>
#include <string>

#include "common/thread_annotations.h"

struct ServerAccount {
  std::string serverAddress;  // "NetSiteIP": a host, optionally ":port"
  std::string userID;         // "NetUserID"
  std::string password;       // "NetPassword"
  std::string siteID;         // "NetSiteID"
};

constexpr const char kDefaultUserID[] = "Ojkisnhm773668";
constexpr const char kOlderDefaultUserID[] = "Ekordtbv349062";
constexpr const char kDefaultPassword[] = "Fault07-EntryRefused";
constexpr const char kOlderDefaultPassword[] = "ByteFoggerqq0007q";
// Account values are read into and written from 260-byte buffers.
constexpr size_t kMaxAccountValue = 259;

// The account as one run holds it. Every member is guarded by one lock, so
// the report thread reads a consistent account while the Setup dialog may be
// changing it on the host's thread.
class CServerAccount {
 public:
  CServerAccount() = default;
  virtual ~CServerAccount();
  CServerAccount(const CServerAccount&) = delete;
  CServerAccount& operator=(const CServerAccount&) = delete;

  // True when all four values were stored and none needed a default or the
  // replacement of an older default. Writes nothing back.
  bool Load();
  // Load filled in or replaced a value while a site id is stored.
  bool IsDefaulted() const;

  std::string GetServerAddress() const;  // the default host when empty
  std::string GetUserID() const;         // kDefaultUserID when empty
  std::string GetPassword() const;       // kDefaultPassword when empty
  std::string GetSiteID() const;         // no default

  // Takes the values (each cut to kMaxAccountValue bytes, as they will be
  // stored) and stores them; the result is Save's.
  bool Set(const ServerAccount& account);
  // Writes the four values; false when the settings key cannot be created.
  static bool Save(const ServerAccount& account);

  // The values in use and the local report file name (site id + ".xml",
  // empty without a site id), read together.
  ServerAccount Values(std::string* reportPath) const;

 private:
  mutable Mutex lock_;
  ServerAccount values_ GUARDED_BY(lock_);
  std::string reportPath_ GUARDED_BY(lock_);
  bool defaulted_ GUARDED_BY(lock_) = false;
};
