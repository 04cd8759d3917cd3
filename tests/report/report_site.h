#pragma once
// A site for one report test: its own registry, a working directory the
// report file is written to (the process's current directory while the test
// runs), a diagnostic log of its own, and directories for FTP accounts.
#include <cstdint>
#include <string>

#include "ftp_server.h"
#include "registry_sandbox.h"
#include "temp_dir.h"

class ReportSite {
 public:
  ReportSite();
  ~ReportSite();
  ReportSite(const ReportSite&) = delete;
  ReportSite& operator=(const ReportSite&) = delete;

  const std::string& workDir() const { return work_.path(); }
  std::string WorkFile(const std::string& name) const { return work_.File(name); }
  // A directory for an FTP account, made on first use.
  std::string FtpDir(const std::string& name) const;
  // A directory that exists for the test, made on first use.
  std::string Directory(const std::string& name) const;

  // The joined diagnostic log, and how often a text occurs in it.
  std::string LogText() const;
  int CountInLog(const std::string& text) const;

  // Values under the agent's settings key.
  void StoreSetting(const std::string& name, const std::string& value);
  void StoreSetting(const std::string& name, uint32_t value);
  std::string StoredSetting(const std::string& name) const;  // "<missing>" when absent
  // Stores server, user, password and site id the way a set-up site has them.
  void StoreAccount(const std::string& server, const std::string& user, const std::string& password,
                    const std::string& site);

 private:
  RegistrySandbox registry_;
  TempDir work_;
  TempDir logs_;
  TempDir dirs_;
  std::string previousDirectory_;
};

// The account of the FTP user every site test logs in with.
constexpr const char kSiteUser[] = "site1234";
constexpr const char kSitePassword[] = "s3cret-Pa55";
