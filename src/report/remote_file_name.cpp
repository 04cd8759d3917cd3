#include "report/remote_file_name.h"

#include <mutex>

#include "common/strformat.h"

namespace {
std::mutex lastSecondLock;
// Starts at the second the library was loaded: an agent killed and started
// again at once must not store its first report under the name of one its
// previous run already delivered in that second.
long lastSecondUsed = static_cast<long>(std::time(nullptr));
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
