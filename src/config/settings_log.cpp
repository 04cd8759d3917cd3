// The diagnostic log's entry points on the settings object.
#include <cstdarg>

#include "config/rotating_log.h"
#include "config/settings.h"

namespace {
constexpr char kLogName[] = "Diagnostic";
}

// The in-memory flag comes from the registry before the log opens; the stored size is in
// kilobytes, so the default of 100 becomes a limit of 102400 bytes.
void CSettings::InitDiagnosticLog() {
  logEnabled_ = ReadLogEnabled();
  log_->Init(kLogName, ReadLogSize() * 1024, "");
  // The version text is filled here, before any worker thread asks for it.
  GetVersionText();
  // The header is a 72-dash rule, then "| " followed by the title and display version, then
  // another rule, each line ending in CRLF.
  std::string rule(72, '-');
  log_->SetHeader(rule + "\r\n| " + GetTitleText() + ": " + GetDisplayVersion() + "\r\n" + rule + "\r\n");
}

// The short-circuit means a disabled log reports false and writes nothing.
bool CSettings::LogString(unsigned resourceId) { return logEnabled_ && log_->WriteString(resourceId); }

bool CSettings::LogStringArg(unsigned resourceId, const std::string& insert) {
  return logEnabled_ && log_->WriteStringArg(resourceId, insert);
}

bool CSettings::LogPrintf(const char* format, ...) {
  // Checked before va_start, so a disabled log does no formatting at all.
  if (!logEnabled_) return false;
  va_list args;
  va_start(args, format);
  bool written = log_->WriteFormatV(format, args);
  va_end(args);
  return written;
}

bool CSettings::GetDiagnosticLogFile(std::string& path) { return logEnabled_ && log_->GetLogFile(path); }

// View and Clear act regardless of the enabled flag.
bool CSettings::ViewDiagnosticLog() { return log_->View(); }

void CSettings::ClearDiagnosticLog() { log_->Clear(); }

bool CSettings::SetDiagnosticLogEnabled(bool enabled) {
  // The flag changes at once, even if the registry write below fails; the return value reports
  // only that write.
  logEnabled_ = enabled;
  return WriteLogEnabled(enabled);
}

// Integer division: a limit of 5120 bytes reads back as 5.
unsigned CSettings::GetDiagnosticLogSize() { return log_->GetMaxSize() / 1024; }

void CSettings::SetDiagnosticLogSize(unsigned kilobytes) {
  log_->SetMaxSize(kilobytes * 1024);
  WriteLogSize(kilobytes);
}
