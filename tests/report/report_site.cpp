/*
 * Sets up a sandboxed environment for one report test. The constructor keeps the registry's crypto
 * providers and reads the version text while the old current directory is still in effect. It then
 * moves the process into a fresh work directory and starts the diagnostic log in a separate
 * temporary directory; the destructor moves the process back. The helpers make named
 * subdirectories on demand, read the log and count text in it, and write or read string and DWORD
 * values under the settings key of the local machine hive.
 */
#include "report_site.h"

#include <filesystem>

#include "config/rotating_log.h"
#include "config/settings.h"
#include "platform/paths.h"
#include "platform/registry.h"

// previousDirectory_ is set from the current directory before the body changes it, so the
// destructor can return there.
ReportSite::ReportSite() : previousDirectory_(platform::CurrentDirectory()) {
  // A cycle encrypts its report.
  registry_.KeepCryptoProviders();
  // As a run does when it opens the log: the version text is read once, here,
  // before the current directory changes.
  TheSettings().GetVersionText();
  platform::SetCurrentDirectory(work_.path());
  // The log is capped at 4 * 1024 * 1024 = 4194304 bytes. It lives under logs_ rather than the
  // work directory, so it never shows up among the work directory's files.
  TheSettings().Log().Init("Diagnostic", 4 * 1024 * 1024, logs_.path());
}

// After this body runs, the TempDir members are destroyed in reverse declaration order, once the
// process has already left the work directory.
ReportSite::~ReportSite() { platform::SetCurrentDirectory(previousDirectory_); }

// For example, FtpDir("site") makes and returns the "ftp-site" subdirectory of dirs_.
std::string ReportSite::FtpDir(const std::string& name) const { return Directory("ftp-" + name); }

std::string ReportSite::Directory(const std::string& name) const {
  std::string path = dirs_.File(name);
  // create_directories does nothing for a path that already exists, so repeated calls with one
  // name return the same directory.
  std::filesystem::create_directories(path);
  return path;
}

std::string ReportSite::LogText() const {
  std::string path;
  // The path comes from the settings, so the text is read from wherever the log actually writes.
  TheSettings().GetDiagnosticLogFile(path);
  return ReadFileText(path);
}

int ReportSite::CountInLog(const std::string& text) const {
  const std::string log = LogText();
  int count = 0;
  // Each search resumes after the end of the previous match, so overlapping matches count once:
  // "aa" in "aaa" gives 1.
  for (size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + text.size())) ++count;
  return count;
}

void ReportSite::StoreSetting(const std::string& name, const std::string& value) {
  platform::RegistryKey key;
  // Create is used rather than Open, so storing also works on a site whose settings key does not
  // exist yet.
  key.Create(platform::Hive::kLocalMachine, kSettingsKey);
  key.SetString(name, value);
}

void ReportSite::StoreSetting(const std::string& name, uint32_t value) {
  platform::RegistryKey key;
  key.Create(platform::Hive::kLocalMachine, kSettingsKey);
  key.SetDword(name, value);
}

std::string ReportSite::StoredSetting(const std::string& name) const {
  platform::RegistryKey key;
  platform::RegValue value;
  // The || short-circuits, so QueryValue is only tried on an opened key. A missing key and a
  // missing value both give the marker.
  if (key.Open(platform::Hive::kLocalMachine, kSettingsKey, platform::RegAccess::kRead) != 0 ||
      key.QueryValue(name, &value) != 0) {
    return "<missing>";
  }
  return value.data;
}

void ReportSite::StoreAccount(const std::string& server, const std::string& user, const std::string& password,
                              const std::string& site) {
  StoreSetting("NetSiteIP", server);
  StoreSetting("NetUserID", user);
  StoreSetting("NetPassword", password);
  StoreSetting("NetSiteID", site);
}
