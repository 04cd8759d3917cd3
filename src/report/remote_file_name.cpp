#include "report/remote_file_name.h"

#include <mutex>

#include "common/strformat.h"
#include "common/thread_annotations.h"

namespace {
Mutex lastSecondLock;
// Starts at the second the library was loaded: an agent killed and started
// again at once must not store its first report under the name of one its
// previous run already delivered in that second.
long lastSecondUsed GUARDED_BY(lastSecondLock) = static_cast<long>(std::time(nullptr));
}  // namespace

std::string NextRemoteFileName(const std::string& siteID, std::time_t now) {
  long second = static_cast<long>(now);
  {
    MutexLock guard(lastSecondLock);
    if (second <= lastSecondUsed) second = lastSecondUsed + 1;
    lastSecondUsed = second;
  }
  return StrFormat("%s_%ld.xml", siteID.c_str(), second);
}
