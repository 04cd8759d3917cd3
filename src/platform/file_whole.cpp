// What a file offers whole, the same on every platform: text appended
// entirely or not at all, and a file read to its end.
#include "platform/errors.h"
#include "platform/file.h"

namespace platform {

bool File::AppendWhole(const std::string& text) {
  int64_t sizeBefore = SeekToEnd();
  if (sizeBefore < 0) return false;
  if (Write(text)) return true;
  long writeError = LastErrorCode();
  if (Truncate(sizeBefore)) SeekTo(sizeBefore);
  SetLastErrorCode(writeError);
  return false;
}

bool ReadWholeFile(const std::string& path, std::string* content) {
  File file;
  if (!file.Open(path, File::Access::kRead, File::Disposition::kOpenExisting, File::Share::kShared)) {
    return false;
  }
  content->clear();
  char buffer[65536];
  size_t got = 0;
  do {
    if (!file.Read(buffer, sizeof buffer, &got)) return false;
    content->append(buffer, got);
  } while (got == sizeof buffer);
  return true;
}

}  // namespace platform
