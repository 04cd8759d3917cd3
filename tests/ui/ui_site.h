#pragma once
// A site for one desktop test: its own registry, a working directory (the
// process's current directory while the test runs, where report files go),
// a diagnostic log of its own, and a version checker pointed at a closed
// port so it fails at once.
#include <string>

#include "ftp_server.h"
#include "registry_sandbox.h"
#include "temp_dir.h"

class UiSite {
 public:
  UiSite();
  ~UiSite();
  UiSite(const UiSite&) = delete;
  UiSite& operator=(const UiSite&) = delete;

  const std::string& workDir() const { return work_.path(); }
  // A directory for an FTP account, made on first use.
  std::string FtpDir(const std::string& name) const;
  // A directory that exists for the test, made on first use.
  std::string Directory(const std::string& name) const;

  void StoreSetting(const std::string& name, const std::string& value);
  void StoreSetting(const std::string& name, uint32_t value);
  std::string StoredSetting(const std::string& name) const;  // "<missing>" when absent
  // Stores server, user, password and site id the way a set-up site has them.
  void StoreAccount(const std::string& server, const std::string& user, const std::string& password,
                    const std::string& site);

  std::string LogText() const;

 private:
  RegistrySandbox registry_;
  TempDir work_;
  TempDir logs_;
  TempDir dirs_;
  std::string previousDirectory_;
};

constexpr const char kSiteUser[] = "site1234";
constexpr const char kSitePassword[] = "s3cret-Pa55";

// The Qt application of the test program, on the offscreen platform unless
// QT_QPA_PLATFORM names another.
void EnsureTestApplication();
