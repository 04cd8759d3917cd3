#include "ui_site.h"

#include <QApplication>
#include <cstdlib>
#include <filesystem>

#include "config/rotating_log.h"
#include "config/settings.h"
#include "platform/paths.h"
#include "platform/registry.h"
#include "server_process.h"
#include "ui/qt_application.h"

UiSite::UiSite() : previousDirectory_(platform::CurrentDirectory()) {
  TheSettings().GetVersionText();
  platform::SetCurrentDirectory(work_.path());
  TheSettings().SetDiagnosticLogEnabled(true);
  TheSettings().Log().Init("Diagnostic", 1024 * 1024, logs_.path());
  // Nothing listens there: the version check fails at once.
  StoreSetting("UpdateServer", "127.0.0.1:" + std::to_string(FreeLoopbackPort()));
}

UiSite::~UiSite() { platform::SetCurrentDirectory(previousDirectory_); }

std::string UiSite::FtpDir(const std::string& name) const { return Directory("ftp-" + name); }

std::string UiSite::Directory(const std::string& name) const {
  std::string path = dirs_.File(name);
  std::filesystem::create_directories(path);
  return path;
}

void UiSite::StoreSetting(const std::string& name, const std::string& value) {
  platform::RegistryKey key;
  key.Create(platform::Hive::kLocalMachine, kSettingsKey);
  key.SetString(name, value);
}

void UiSite::StoreSetting(const std::string& name, uint32_t value) {
  platform::RegistryKey key;
  key.Create(platform::Hive::kLocalMachine, kSettingsKey);
  key.SetDword(name, value);
}

std::string UiSite::StoredSetting(const std::string& name) const {
  platform::RegistryKey key;
  platform::RegValue value;
  if (key.Open(platform::Hive::kLocalMachine, kSettingsKey, platform::RegAccess::kRead) != 0 ||
      key.QueryValue(name, &value) != 0) {
    return "<missing>";
  }
  return value.data;
}

void UiSite::StoreAccount(const std::string& server, const std::string& user, const std::string& password,
                          const std::string& site) {
  StoreSetting("NetSiteIP", server);
  StoreSetting("NetUserID", user);
  StoreSetting("NetPassword", password);
  StoreSetting("NetSiteID", site);
}

std::string UiSite::LogText() const {
  std::string path;
  TheSettings().GetDiagnosticLogFile(path);
  return ReadFileText(path);
}

void EnsureTestApplication() {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  EnsureUiApplication();
}
