#pragma once
// Registry change notification: one watcher thread per process sees hive
// files replaced and compares the watched subtrees with their snapshots.
#include <cstdint>
#include <string>

#include "platform/event.h"
#include "platform/registry.h"

namespace platform::hive {

// Sets event once when the key (and with subtree its subkeys) differs from
// what it is now. Returns 0 when the watch cannot be set up.
uint64_t RegisterChangeNotification(const std::string& root, Hive hive, const std::string& path, bool subtree,
                                    ManualResetEvent* event);
void CancelChangeNotification(uint64_t id);

}  // namespace platform::hive
