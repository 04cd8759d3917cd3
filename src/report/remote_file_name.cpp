#include "report/remote_file_name.h"

#include <cstdlib>
#include <set>

#include "common/strformat.h"
#include "common/thread_annotations.h"
#include "config/settings.h"
#include "platform/errors.h"
#include "platform/registry.h"
#include "platform/registry_text.h"

const char kLastReportNameValue[] = "Last Report Name";

namespace {

Mutex lastSecondLock;
// Starts at the second the library was loaded, so even without a stored
// name a run never reuses the second it started in.
long lastSecondUsed GUARDED_BY(lastSecondLock) = static_cast<long>(std::time(nullptr));
// Error codes already logged for a name that could not be kept.
std::set<long> loggedStoreErrors GUARDED_BY(lastSecondLock);

// The second of the last name stored, whatever its site: 0 when none.
long StoredSecond() {
  platform::RegistryKey key;
  std::string name;
  if (key.Open(platform::Hive::kLocalMachine, kSettingsKey, platform::RegAccess::kRead) != platform::kErrSuccess ||
      platform::ReadRegistryText(key, kLastReportNameValue, &name) != platform::kErrSuccess) {
    return 0;
  }
  size_t underscore = name.rfind('_');
  return underscore == std::string::npos ? 0 : std::atol(name.c_str() + underscore + 1);
}

// Kept before the upload starts: an agent killed during the upload must not
// take the same name when it starts again.
void StoreName(const std::string& name) REQUIRES(lastSecondLock) {
  platform::RegistryKey key;
  long result = key.Open(platform::Hive::kLocalMachine, kSettingsKey, platform::RegAccess::kSetValue);
  // Without a settings key there is no account either, and nothing to keep.
  if (result == platform::kErrFileNotFound) return;
  if (result == platform::kErrSuccess) result = key.SetString(kLastReportNameValue, name);
  if (result == platform::kErrSuccess) {
    loggedStoreErrors.clear();
  } else if (loggedStoreErrors.insert(result).second) {
    TheSettings().LogPrintf("SendData() Error %d: Could not keep the report name %s in the registry; after a "
                            "restart the next names start from the clock.",
                            static_cast<int>(result), name.c_str());
  }
}

}  // namespace

std::string NextRemoteFileName(const std::string& siteID, std::time_t now) {
  MutexLock guard(lastSecondLock);
  long second = static_cast<long>(now);
  if (second <= lastSecondUsed) second = lastSecondUsed + 1;
  long stored = StoredSecond();
  if (second <= stored) second = stored + 1;
  lastSecondUsed = second;
  std::string name = StrFormat("%s_%ld.xml", siteID.c_str(), second);
  StoreName(name);
  return name;
}
