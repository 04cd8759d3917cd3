#include "report/remote_file_name.h"

#include <mutex>

#include "common/strformat.h"

namespace {
std::mutex lastSecondLock;
long lastSecondUsed = -1;
}  // namespace

std::string NextRemoteFileName(const std::string& siteID, std::time_t now) {
  long second = static_cast<long>(now);
  {
    std::lock_guard<std::mutex> guard(lastSecondLock);
    if (second <= lastSecondUsed) second = lastSecondUsed + 1;
    lastSecondUsed = second;
  }
  return StrFormat("%s_%ld.xml", siteID.c_str(), second);
}
