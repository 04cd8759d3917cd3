#pragma once
// The process-wide settings object: typed access to the agent's registry
// key, the version texts, and the entry points of the diagnostic log.
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "common/strformat.h"
#include "common/thread_annotations.h"
#include "config/version_stamp.h"

class CRotatingLog;

extern const char kSettingsBaseKey[];  // with the closing backslash
extern const char kSettingsKey[];      // without it
constexpr const char kSectionLogs[] = "Logs";
constexpr const char kSectionSmtp[] = "SMTP";
constexpr const char kSectionNone[] = "";

class CSettings {
 public:
  CSettings();
  virtual ~CSettings();
  CSettings(const CSettings&) = delete;
  CSettings& operator=(const CSettings&) = delete;

  // Typed registry accessors; section is the subkey name under the settings
  // key ("" for the key itself).
  bool WriteRegDWORD(const std::string& section, const std::string& name, uint32_t value);
  uint32_t ReadRegDWORD(const std::string& section, const std::string& name, uint32_t defaultValue);
  bool WriteRegString(const std::string& section, const std::string& name, const std::string& text);
  size_t ReadRegString(const std::string& section, const std::string& name, std::string& text);
  bool WriteRegBinary(const std::string& section, const std::string& name, const std::string& bytes);

  bool ReadLogEnabled();
  bool WriteLogEnabled(bool enabled);
  unsigned ReadLogSize();
  bool WriteLogSize(unsigned kilobytes);

  std::string GetSmtpServer();
  void SetSmtpServer(const std::string& server);
  std::string GetSmtpLoginID();
  void SetSmtpLoginID(const std::string& loginId);
  std::string GetSmtpPassword();
  void SetSmtpPassword(const std::string& password);
  // "Security" (REG_DWORD): 0 = TLS when the server offers it, 1 = require
  // it, 2 = TLS from the first byte; an unknown value reads as 1, since it
  // was surely meant to be safer than the default.
  uint32_t GetSmtpSecurity();
  // "CA Certificate File": a PEM file trusted beside the system's store.
  std::string GetSmtpCaFile();

  std::string GetVersionText();
  std::string GetDisplayVersion();
  std::string GetTitleText();
  // Where the version texts are read from: the host executable's path with
  // the library extension in place of its own.
  static std::string VersionFilePath();

  // Diagnostic log entry points.
  void InitDiagnosticLog();
  bool LogString(unsigned resourceId);
  bool LogStringArg(unsigned resourceId, const std::string& insert);
  bool LogPrintf(const char* format, ...) __attribute__((format(TRELLANE_PRINTF_FORMAT, 2, 3)));
  bool GetDiagnosticLogFile(std::string& path);
  bool ViewDiagnosticLog();
  void ClearDiagnosticLog();
  bool IsDiagnosticLogEnabled() const { return logEnabled_; }
  bool SetDiagnosticLogEnabled(bool enabled);
  unsigned GetDiagnosticLogSize();
  void SetDiagnosticLogSize(unsigned kilobytes);

  CRotatingLog& Log() { return *log_; }

 private:
  // The library's stamped version, read once: the file is large, and one
  // that cannot be read now will not be readable later either.
  const ProductVersion* OwnVersionLocked() REQUIRES(versionLock_);

  Mutex versionLock_;
  bool versionRead_ GUARDED_BY(versionLock_) = false;
  std::optional<ProductVersion> ownVersion_ GUARDED_BY(versionLock_);
  std::string versionText_ GUARDED_BY(versionLock_);
  std::string titleText_ GUARDED_BY(versionLock_);
  std::string displayVersion_ GUARDED_BY(versionLock_);
  std::unique_ptr<CRotatingLog> log_;
  std::atomic<bool> logEnabled_{true};  // the Logs dialog sets it while other threads log
};

// The one settings object of the process, made on first use and destroyed
// when the library is unloaded.
CSettings& TheSettings();
