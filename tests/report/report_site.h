#pragma once
// A site for one report test: its own registry, a working directory the
// report file is written to (the process's current directory while the test
// runs), and a diagnostic log of its own.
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

  // The joined diagnostic log, and how often a text occurs in it.
  std::string LogText() const;
  int CountInLog(const std::string& text) const;

  // Stores values under the agent's settings key.
  void StoreAccountValue(const std::string& name, const std::string& value);
  std::string StoredAccountValue(const std::string& name) const;

 private:
  RegistrySandbox registry_;
  TempDir work_;
  TempDir logs_;
  TempDir ftp_;
  std::string previousDirectory_;
};

// The account of the FTP user every site test logs in with.
constexpr const char kSiteUser[] = "site1234";
constexpr const char kSitePassword[] = "s3cret-Pa55";
