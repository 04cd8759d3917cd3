#pragma once
// The diagnostic log: two alternating buffer files of bounded size, joined
// on demand into one readable log file.
#include <cstdarg>
#include <cstdint>
#include <ctime>
#include <mutex>
#include <string>

#include "common/strformat.h"
#include "platform/file.h"

class CRotatingLog {
 public:
  CRotatingLog();
  virtual ~CRotatingLog();
  CRotatingLog(const CRotatingLog&) = delete;
  CRotatingLog& operator=(const CRotatingLog&) = delete;

  bool Init(const std::string& name, uint32_t totalBytes, const std::string& directory);
  bool SetDirectory(const std::string& directory);
  std::string GetDefaultDirectory() const;
  void SetHeader(const std::string& text);
  void SetMaxSize(uint32_t totalBytes);
  uint32_t GetMaxSize() const;
  bool GetLogFile(std::string& path);
  bool View();
  virtual bool Write(const std::string& text, bool timeStamped);
  bool WriteString(unsigned resourceId);
  bool WriteStringArg(unsigned resourceId, const std::string& insert);
  bool WriteFormat(const char* format, ...) __attribute__((format(TRELLANE_PRINTF_FORMAT, 2, 3)));
  // Formats the entry straight into the line it is written as.
  bool WriteFormatV(const char* format, va_list args);
  bool Merge();
  void Clear();

  const std::string& directory() const { return directory_; }
  const std::string& logPath() const { return logPath_; }
  const std::string& iniPath() const { return iniPath_; }
  const std::string& bufferPath(int index) const { return bufferPath_[index]; }
  int bufferIndex() const { return bufferIndex_; }
  uint32_t bufferLimit() const { return bufferLimit_; }

  // Testing seam: the directory the default is derived from (normally the
  // executable's own).
  static std::string DefaultDirectoryBeside(const std::string& executableDirectory);

 protected:
  virtual bool OpenBuffer(platform::File& file);

 private:
  void SwitchBuffer();
  void SaveBufferIndex();
  bool AppendFileTo(const std::string& source, platform::File& target);
  // Starts line_ with the entry's time stamp, read here under the lock so
  // that entries stand in the order of their times.
  void BeginStampedLine();
  bool AppendLine();

  // One lock serialises every entry point, so colliding threads lose no entry.
  mutable std::recursive_mutex lock_;
  std::string directory_;
  std::string name_;
  std::string logPath_;
  std::string iniPath_;
  uint32_t bufferLimit_ = 5120;
  int bufferIndex_ = 0;
  bool indexLoaded_ = false;
  bool switchPending_ = false;
  std::string bufferPath_[2];
  std::string header_;
  // Kept between entries so an entry costs no allocation: the line being
  // written, and the last second stamped with its text.
  std::string line_;
  std::time_t stampedSecond_ = -1;
  std::string stampText_;
};
