/*
 * Keeps a log as two alternating buffer files in one directory, each limited to half the
 * configured total, with a small hidden ini file remembering which buffer is current across runs.
 * Write and WriteFormatV build a time-stamped line and append it to the current buffer. After a
 * write finds that buffer at its limit, the next write switches to the other buffer and empties
 * it. Merge rebuilds the .log file from the header, the older buffer and then the current one. A
 * recursive mutex serialises everything, so locked methods may call each other. Until Init has set
 * a directory, writes fail.
 */
#include "config/rotating_log.h"

#include <cstdarg>

#include "common/strformat.h"
#include "common/strings.h"
#include "config/string_resources.h"
#include "platform/ini.h"
#include "platform/paths.h"
#include "platform/process.h"

using platform::File;

namespace {
// This is the ini key under the log's name that holds the current buffer number, 0 or 1.
constexpr char kIndexKey[] = "Log Buffer Index";
constexpr size_t kMergeChunk = 10240;
// This is the capacity line_ may keep between entries.
constexpr size_t kKeptLineBytes = 64 * 1024;
}  // namespace

CRotatingLog::CRotatingLog() = default;

CRotatingLog::~CRotatingLog() {
  // Only a log that Init has set up gets merged on destruction.
  if (!logPath_.empty()) Merge();
}

std::string CRotatingLog::DefaultDirectoryBeside(const std::string& executableDirectory) {
  std::string base = platform::WithTrailingSeparator(executableDirectory);
  std::string logs = base + "Logs";
  // If Logs cannot be created, the executable's own directory is used.
  if (!platform::DirectoryExists(logs) && !platform::CreateDirectory(logs)) return base;
  return platform::WithTrailingSeparator(logs);
}

std::string CRotatingLog::GetDefaultDirectory() const {
  return DefaultDirectoryBeside(platform::DirectoryOf(platform::ExecutablePath()));
}

bool CRotatingLog::SetDirectory(const std::string& directory) {
  std::lock_guard<std::recursive_mutex> guard(lock_);
  std::string chosen = directory.empty() ? GetDefaultDirectory() : directory;
  chosen = platform::WithTrailingSeparator(chosen);
  // A directory that neither exists nor can be created falls back to the default.
  if (!platform::DirectoryExists(chosen) && !platform::CreateDirectory(chosen)) chosen = GetDefaultDirectory();
  directory_ = chosen;
  return !directory_.empty();
}

bool CRotatingLog::Init(const std::string& name, uint32_t totalBytes, const std::string& directory) {
  std::lock_guard<std::recursive_mutex> guard(lock_);
  if (!SetDirectory(directory)) return false;
  name_ = name;
  logPath_ = directory_ + name + ".log";
  // Each buffer gets half the total; with 100 KB that is 51200 bytes.
  bufferLimit_ = totalBytes / 2;
  bufferPath_[0] = directory_ + name + "0.buf";
  bufferPath_[1] = directory_ + name + "1.buf";
  // The index and ini path are read only on the first Init; a later Init keeps them even under
  // another name.
  if (!indexLoaded_) {
    iniPath_ = directory_ + name + ".ini";
    if (!platform::FileExists(iniPath_)) {
      File created;
      if (created.Open(iniPath_, File::Access::kWrite, File::Disposition::kCreateAlways)) {
        created.Close();
        platform::SetHiddenAttribute(iniPath_);
      }
    }
    // Only 0 and 1 name a buffer; anything else read from a damaged index
    // file starts over with the first.
    bufferIndex_ = platform::IniReadInt(iniPath_, name_, kIndexKey, 0) == 1 ? 1 : 0;
    indexLoaded_ = true;
  }
  return true;
}

void CRotatingLog::SetHeader(const std::string& text) {
  std::lock_guard<std::recursive_mutex> guard(lock_);
  // The header gets its CRLF here and is written at the top of every merged log.
  header_ = text + "\r\n";
}

void CRotatingLog::SetMaxSize(uint32_t totalBytes) {
  std::lock_guard<std::recursive_mutex> guard(lock_);
  bufferLimit_ = totalBytes / 2;
}

uint32_t CRotatingLog::GetMaxSize() const {
  std::lock_guard<std::recursive_mutex> guard(lock_);
  // An odd total loses a byte in the halving, so 101 set gives 100 back.
  return bufferLimit_ * 2;
}

void CRotatingLog::SaveBufferIndex() {
  platform::IniWriteString(iniPath_, name_, kIndexKey, StrFormat("%d", bufferIndex_));
}

void CRotatingLog::SwitchBuffer() {
  // The index flips between 0 and 1 and is saved at once, so a restart continues in the same
  // buffer.
  bufferIndex_ = 1 - bufferIndex_;
  SaveBufferIndex();
  switchPending_ = false;
}

bool CRotatingLog::OpenBuffer(File& file) {
  bool switched = false;
  if (switchPending_) {
    SwitchBuffer();
    switched = true;
  }
  // Appends: each line lands whole at the end, so no seek is needed, and the
  // lock above, not the file, keeps this process's writers apart.
  const std::string& path = bufferPath_[bufferIndex_];
  // An existing buffer is opened first. A newly created one is hidden and needs neither the
  // truncate nor the size check.
  if (!file.Open(path, File::Access::kAppend, File::Disposition::kOpenExisting)) {
    if (!file.Open(path, File::Access::kAppend, File::Disposition::kCreateAlways)) return false;
    platform::SetHiddenAttribute(path);
    return true;
  }
  if (switched) {
    // The buffer just switched to holds the oldest round of entries, which is dropped before
    // reuse.
    file.Truncate(0);
  } else if (file.SeekToEnd() >= static_cast<int64_t>(bufferLimit_)) {
    switchPending_ = true;
  }
  return true;
}

void CRotatingLog::BeginStampedLine() {
  std::time_t now = std::time(nullptr);
  // The stamp text is formatted once per second and reused by every line in that second.
  if (now != stampedSecond_) {
    std::tm local {};
    localtime_r(&now, &local);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d@%H:%M:%S", &local);
    stampText_ = text;
    stampedSecond_ = now;
  }
  line_ = "[";
  line_ += stampText_;
  line_ += "] ";
}

bool CRotatingLog::AppendLine() {
  line_ += "\r\n";
  File file;
  // If the buffer cannot be opened, nothing is written and false is returned.
  bool written = OpenBuffer(file) && file.Write(line_);
  // One huge entry should not keep its memory for the life of the process.
  if (line_.capacity() > kKeptLineBytes) std::string().swap(line_);
  return written;
}

bool CRotatingLog::Write(const std::string& text, bool timeStamped) {
  std::lock_guard<std::recursive_mutex> guard(lock_);
  if (directory_.empty()) return false;
  if (timeStamped) {
    BeginStampedLine();
  } else {
    line_.clear();
  }
  line_ += text;
  return AppendLine();
}

bool CRotatingLog::WriteFormatV(const char* format, va_list args) {
  std::lock_guard<std::recursive_mutex> guard(lock_);
  if (directory_.empty()) return false;
  BeginStampedLine();
  // The text is formatted straight after the stamp into line_, reusing its capacity.
  StrAppendFormatV(&line_, format, args);
  return AppendLine();
}

bool CRotatingLog::WriteString(unsigned resourceId) {
  std::string text;
  LoadStringResource(resourceId, &text);
  return Write(text, true);
}

bool CRotatingLog::WriteStringArg(unsigned resourceId, const std::string& insert) {
  std::string text;
  LoadStringResource(resourceId, &text);
  return Write(ReplaceInsert(text, insert), true);
}

bool CRotatingLog::WriteFormat(const char* format, ...) {
  va_list args;
  va_start(args, format);
  bool written = WriteFormatV(format, args);
  va_end(args);
  return written;
}

bool CRotatingLog::AppendFileTo(const std::string& source, File& target) {
  File input;
  if (!input.Open(source, File::Access::kRead, File::Disposition::kOpenExisting, File::Share::kShared)) {
    // Returning true lets Merge go on with the other buffer.
    return true;  // a buffer that does not exist has nothing to add
  }
  char chunk[kMergeChunk];
  size_t got = 0;
  do {
    if (!input.Read(chunk, sizeof chunk, &got) || !target.Write(chunk, got)) return false;
  } while (got == sizeof chunk);
  return true;
}

bool CRotatingLog::Merge() {
  std::lock_guard<std::recursive_mutex> guard(lock_);
  if (logPath_.empty()) return false;
  File log;
  if (!log.Open(logPath_, File::Access::kWrite, File::Disposition::kOpenExisting) &&
      !log.Open(logPath_, File::Access::kWrite, File::Disposition::kCreateAlways)) {
    return false;
  }
  // The log is cut to zero first so that a longer earlier merge leaves no stale tail.
  if (!log.Truncate(0)) return false;
  if (!header_.empty() && !log.Write(header_)) return false;
  // The older buffer comes first, so entries appear in time order.
  return AppendFileTo(bufferPath_[1 - bufferIndex_], log) && AppendFileTo(bufferPath_[bufferIndex_], log);
}

bool CRotatingLog::GetLogFile(std::string& path) {
  std::lock_guard<std::recursive_mutex> guard(lock_);
  path = logPath_;
  // The path is set even when the merge fails.
  return Merge();
}

bool CRotatingLog::View() {
  std::string path;
  if (!GetLogFile(path)) return false;
  return platform::StartTextViewer(path);
}

void CRotatingLog::Clear() {
  std::lock_guard<std::recursive_mutex> guard(lock_);
  // Only the two buffers are deleted; the merged log and the index file stay.
  for (int index : {1 - bufferIndex_, bufferIndex_}) {
    if (!bufferPath_[index].empty() && platform::FileExists(bufferPath_[index])) {
      platform::DeleteFile(bufferPath_[index]);
    }
  }
}
