#pragma once
// The hive files on disk: cached reads, and changes made under a lock file and
// written to a temporary that is renamed over the hive, so a crash leaves the
// old or the new file and no process loses another's change.
#include <functional>
#include <memory>
#include <string>

#include "platform/file.h"
#include "platform/posix/registry/hive_data.h"

namespace platform::hive {

std::string HiveFilePath(const std::string& root, Hive hive);

// The hive's current content; an absent file is an empty hive. A damaged
// file gives kErrRegistryCorrupt and SetRegistryError names file and line.
long ReadHive(const std::string& root, Hive hive, std::shared_ptr<const Data>* data);

// Runs change on the current content under the hive's lock and writes the
// result when change returns kErrSuccess and reports *changed.
long ModifyHive(const std::string& root, Hive hive, const std::function<long(Data&, bool* changed)>& change,
                Durability durability = Durability::kDurable);

void SetRegistryError(const std::string& text);

}  // namespace platform::hive
