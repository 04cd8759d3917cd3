// The server account: defaults, the replacement of older defaults, storing,
// and the start decision of a run.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "config/server_defaults.h"
#include "platform/registry.h"
#include "report/account_start.h"
#include "report/server_account.h"
#include "report_site.h"

namespace {

using Values = std::map<std::string, std::string>;

// One row of the load table: the stored values, then what Load, IsDefaulted and
// SettleAccountAtStart should report, and the four values the account uses afterwards.
struct LoadCase {
  const char* what;
  Values stored;
  bool complete;         // Load's result
  bool defaulted;        // IsDefaulted afterwards
  AccountStart start;    // the start decision
  ServerAccount loaded;  // the values in use afterwards
};

TEST(ServerAccountTest, NoSettingsKeyGivesDefaultsAndAsksForSetup) {
  // Without any stored value, Load reports incomplete, nothing counts as defaulted, the getters
  // give built-in values and the start asks for setup.
  ReportSite site;
  CServerAccount account;
  EXPECT_FALSE(account.Load());
  EXPECT_FALSE(account.IsDefaulted());
  EXPECT_EQ(account.GetServerAddress(), kDefaultServerHost);
  EXPECT_EQ(account.GetUserID(), "Ojkisnhm773668");
  EXPECT_EQ(account.GetPassword(), "Fault07-EntryRefused");
  EXPECT_EQ(account.GetSiteID(), "");
  EXPECT_EQ(SettleAccountAtStart(account), AccountStart::kNeedsSetup);
  // The settings key is still empty after a needs-setup decision, so that decision writes nothing.
  EXPECT_EQ(site.StoredSetting("NetUserID"), "<missing>");  // nothing written
}

TEST(ServerAccountTest, LoadFillsInAndReplacesOlderDefaults) {
  // 260 bytes is one more than the 259 that Set keeps, so a stored value of this length is treated
  // as absent and replaced by the default.
  const std::string tooLong(260, 'u');
  // Any replacement makes Load return false and IsDefaulted true, with a ready start. Only the
  // exact older host spelling is replaced; another spelling stays as stored. A missing site id
  // gives kNeedsSetup and leaves IsDefaulted false, even when a user id was replaced.
  const LoadCase cases[] = {
      {"complete", {{"NetSiteIP", "10.0.0.5:2121"}, {"NetUserID", "u"}, {"NetPassword", "p"}, {"NetSiteID", "1234"}},
       true, false, AccountStart::kReady, {"10.0.0.5:2121", "u", "p", "1234"}},
      {"site id only", {{"NetSiteID", "1234"}},
       false, true, AccountStart::kReady, {kDefaultServerHost, kDefaultUserID, kDefaultPassword, "1234"}},
      {"older user id", {{"NetSiteIP", "h"}, {"NetUserID", "Ekordtbv349062"}, {"NetPassword", "p"}, {"NetSiteID", "1234"}},
       false, true, AccountStart::kReady, {"h", kDefaultUserID, "p", "1234"}},
      {"older password", {{"NetSiteIP", "h"}, {"NetUserID", "u"}, {"NetPassword", "ByteFoggerqq0007q"}, {"NetSiteID", "1234"}},
       false, true, AccountStart::kReady, {"h", "u", kDefaultPassword, "1234"}},
      {"older host spelling", {{"NetSiteIP", kOlderServerHost}, {"NetUserID", "u"}, {"NetPassword", "p"}, {"NetSiteID", "1234"}},
       false, true, AccountStart::kReady, {kDefaultServerHost, "u", "p", "1234"}},
      {"another host spelling stays", {{"NetSiteIP", "Ftp.Vududizir.Example"}, {"NetUserID", "u"}, {"NetPassword", "p"}, {"NetSiteID", "1234"}},
       true, false, AccountStart::kReady, {"Ftp.Vududizir.Example", "u", "p", "1234"}},
      {"value of 260 bytes counts as missing", {{"NetSiteIP", "h"}, {"NetUserID", tooLong}, {"NetPassword", "p"}, {"NetSiteID", "1234"}},
       false, true, AccountStart::kReady, {"h", kDefaultUserID, "p", "1234"}},
      {"no site id", {{"NetSiteIP", "h"}, {"NetUserID", "Ekordtbv349062"}, {"NetPassword", "p"}},
       false, false, AccountStart::kNeedsSetup, {"h", kDefaultUserID, "p", ""}},
  };
  for (const LoadCase& c : cases) {
    SCOPED_TRACE(c.what);
    // A fresh site per case gives each case its own registry, so values stored for one case never
    // reach the next.
    ReportSite site;
    for (const auto& [name, value] : c.stored) site.StoreSetting(name, value);
    CServerAccount account;
    EXPECT_EQ(account.Load(), c.complete);
    EXPECT_EQ(account.IsDefaulted(), c.defaulted);
    std::string reportPath;
    // Values fills reportPath with the site id plus ".xml", so "1234" gives "1234.xml". Without a
    // site id the path stays empty.
    ServerAccount loaded = account.Values(&reportPath);
    EXPECT_EQ(loaded.serverAddress, c.loaded.serverAddress);
    EXPECT_EQ(loaded.userID, c.loaded.userID);
    EXPECT_EQ(loaded.password, c.loaded.password);
    EXPECT_EQ(loaded.siteID, c.loaded.siteID);
    EXPECT_EQ(reportPath, c.loaded.siteID.empty() ? "" : c.loaded.siteID + ".xml");

    // A separate, freshly constructed account is passed, so the start decision does not rest on
    // the Load done above.
    CServerAccount atStart;
    EXPECT_EQ(SettleAccountAtStart(atStart), c.start);
    // Only a ready start is expected to write the values in use back to the registry.
    if (c.start == AccountStart::kReady) {
      // The values in use, defaults and replacements included, are stored.
      EXPECT_EQ(site.StoredSetting("NetSiteIP"), c.loaded.serverAddress);
      EXPECT_EQ(site.StoredSetting("NetUserID"), c.loaded.userID);
      EXPECT_EQ(site.StoredSetting("NetPassword"), c.loaded.password);
      EXPECT_EQ(site.StoredSetting("NetSiteID"), c.loaded.siteID);
    }
  }
}

TEST(ServerAccountTest, SetStoresAllFourAndCutsAt259Bytes) {
  ReportSite site;
  CServerAccount account;
  // A 300-byte site id is cut to its first 259 bytes, both in the registry and in the account
  // itself.
  const std::string longSite(300, '7');
  EXPECT_TRUE(account.Set({"127.0.0.1:2121", "user", "pass", longSite}));
  EXPECT_EQ(site.StoredSetting("NetSiteIP"), "127.0.0.1:2121");
  EXPECT_EQ(site.StoredSetting("NetUserID"), "user");
  EXPECT_EQ(site.StoredSetting("NetPassword"), "pass");
  EXPECT_EQ(site.StoredSetting("NetSiteID"), longSite.substr(0, 259));
  EXPECT_EQ(account.GetSiteID(), longSite.substr(0, 259));

  CServerAccount reloaded;
  // Load returns true because all four values are stored and none exceeds the limit or matches an
  // older default.
  EXPECT_TRUE(reloaded.Load());
  EXPECT_EQ(reloaded.GetSiteID(), longSite.substr(0, 259));
}

TEST(ServerAccountTest, EmptyValuesReadAsTheirDefaults) {
  CServerAccount account;
  // Without Load, Values reports the raw empty user id, while the getters substitute defaults for
  // an empty server, user and password. The site id has no default.
  ServerAccount values = account.Values(nullptr);
  EXPECT_EQ(values.userID, "");
  EXPECT_EQ(account.GetServerAddress(), kDefaultServerHost);
  EXPECT_EQ(account.GetUserID(), kDefaultUserID);
  EXPECT_EQ(account.GetPassword(), kDefaultPassword);
  EXPECT_EQ(account.GetSiteID(), "");
}

}  // namespace
