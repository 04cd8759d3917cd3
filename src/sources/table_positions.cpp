#include "sources/table_positions.h"

#include "config/settings.h"
#include "platform/errors.h"
#include "platform/registry.h"

const char kTablePositionsKey[] = "SOFTWARE\\Quintrel Technologies, Inc.\\Tessiva";

namespace {

bool ReadPosition(const platform::RegistryKey& key, const std::string& name, uint32_t* position) {
  uint32_t value = 0;
  uint32_t type = platform::kRegNone;
  uint32_t size = sizeof(value);
  if (key.QueryValue(name, &type, &value, &size) != platform::kErrSuccess) return false;
  if (type != platform::kRegDword || size != sizeof(value)) return false;
  *position = value;
  return true;
}

}  // namespace

void LoadTablePositions(std::vector<MonitoredTable>* tables) {
  platform::RegistryKey key;
  bool opened = key.Open(platform::Hive::kLocalMachine, kTablePositionsKey, platform::RegAccess::kRead) ==
                platform::kErrSuccess;
  if (!opened) key.Create(platform::Hive::kLocalMachine, kTablePositionsKey);
  for (MonitoredTable& table : *tables) {
    uint32_t stored = 0;
    if (opened && ReadPosition(key, table.name, &stored)) {
      table.recordCount = stored;
      table.newRecordCount = stored;
    } else {
      // Nothing stored yet: what a failed read of this cycle may store is
      // the start, never a position reached in an earlier cycle whose
      // report did not reach the server.
      table.newRecordCount = table.recordCount;
    }
  }
}

void StoreTablePositions(const std::vector<MonitoredTable>& tables) {
  platform::RegistryKey key;
  if (key.Open(platform::Hive::kLocalMachine, kTablePositionsKey, platform::RegAccess::kSetValue) !=
      platform::kErrSuccess) {
    long created = key.Create(platform::Hive::kLocalMachine, kTablePositionsKey);
    if (created != platform::kErrSuccess) {
      // Say once why, naming the hive file and line when it is damaged.
      TheSettings().LogPrintf("SaveTblRecCountToReg() Error %d: %s", static_cast<int>(created),
                              platform::LastRegistryError().c_str());
      return;
    }
  }
  for (const MonitoredTable& table : tables) {
    if (IsExcludedTable(table.name)) continue;
    long result = key.SetDword(table.name, table.newRecordCount);
    if (result != platform::kErrSuccess) TheSettings().LogPrintf("SaveTblRecCountToReg() Error %d", static_cast<int>(result));
  }
}
