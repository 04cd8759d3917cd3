#include "sources/table_positions.h"

#include <cstdint>
#include <string>
#include <vector>

#include "config/settings.h"
#include "platform/errors.h"
#include "platform/registry.h"

const char kTablePositionsKey[] = "SOFTWARE\\Quintrel Technologies, Inc.\\Tessiva";

namespace {

// Whatever its type, a value of 4 bytes is a position; a shorter one, or one
// too long for the 4-byte buffer, is none.
bool ReadPosition(const platform::RegistryKey& key, const std::string& name, uint32_t* position) {
  uint32_t value = 0;
  uint32_t size = sizeof(value);
  if (key.QueryValue(name, nullptr, &value, &size) != platform::kErrSuccess || size != sizeof(value)) return false;
  *position = value;
  return true;
}

long OpenForStoring(platform::RegistryKey* key) {
  if (key->Open(platform::Hive::kLocalMachine, kTablePositionsKey, platform::RegAccess::kSetValue) ==
      platform::kErrSuccess) {
    return platform::kErrSuccess;
  }
  return key->Create(platform::Hive::kLocalMachine, kTablePositionsKey);
}

// The positions still to be stored, as DWORD values named after their tables.
std::vector<platform::RegValue> UnstoredPositions(const std::vector<MonitoredTable>& tables) {
  std::vector<platform::RegValue> values;
  for (const MonitoredTable& table : tables) {
    if (!table.positionUnstored || IsExcludedTable(table.name)) continue;
    const uint32_t position = table.recordCount;
    const char* bytes = reinterpret_cast<const char*>(&position);
    values.push_back({table.name, platform::kRegDword, std::string(bytes, sizeof position)});
  }
  return values;
}

}  // namespace

void TablePositionStore::Load(std::vector<MonitoredTable>* tables) {
  WriteUnstored(tables);
  platform::RegistryKey key;
  bool opened = key.Open(platform::Hive::kLocalMachine, kTablePositionsKey, platform::RegAccess::kRead) ==
                platform::kErrSuccess;
  if (!opened) key.Create(platform::Hive::kLocalMachine, kTablePositionsKey);
  for (MonitoredTable& table : *tables) {
    uint32_t stored = 0;
    if (!table.positionUnstored && opened && ReadPosition(key, table.name, &stored)) {
      table.recordCount = stored;
      table.newRecordCount = stored;
    } else {
      // Nothing stored yet, or only an older position than the server has:
      // the pass starts from memory, and what a failed read of this cycle
      // may store is that start, never a position reached in an earlier
      // cycle whose report did not reach the server.
      table.newRecordCount = table.recordCount;
    }
  }
}

void TablePositionStore::Store(std::vector<MonitoredTable>* tables) {
  for (MonitoredTable& table : *tables) {
    table.recordCount = table.newRecordCount;
    table.positionUnstored = true;
  }
  WriteUnstored(tables);
}

void TablePositionStore::WriteUnstored(std::vector<MonitoredTable>* tables) {
  bool pending = false;
  for (const MonitoredTable& table : *tables) pending = pending || table.positionUnstored;
  if (!pending) return;
  platform::RegistryKey key;
  const long opened = OpenForStoring(&key);
  std::string openError = opened == platform::kErrSuccess ? std::string() : platform::LastRegistryError();
  // All positions in one write; only when that is refused is each table tried
  // alone, so that every refused one is kept and told with its own cause.
  // The write need not wait for the disk: a position a crash takes back is
  // one the server already has, so the worst is rows sent again, and what
  // is stored still never runs ahead of the server.
  const bool allStored =
      opened == platform::kErrSuccess &&
      key.SetValues(UnstoredPositions(*tables), platform::RegFlush::kLazy) == platform::kErrSuccess;
  // What each cause kept from the registry, to be said once per cause.
  std::vector<std::pair<long, std::string>> refused;
  for (MonitoredTable& table : *tables) {
    if (!table.positionUnstored) continue;
    long result = opened;
    std::string why = openError;
    if (allStored || IsExcludedTable(table.name)) {
      result = platform::kErrSuccess;
    } else if (opened == platform::kErrSuccess) {
      result = key.SetDword(table.name, table.recordCount);
      if (result != platform::kErrSuccess) why = platform::LastRegistryError();
    }
    table.positionUnstored = result != platform::kErrSuccess;
    if (!table.positionUnstored) continue;
    auto cause = refused.begin();
    while (cause != refused.end() && cause->first != result) ++cause;
    if (cause == refused.end()) {
      cause = refused.insert(refused.end(), {result, why.empty() ? std::string() : why + ". "});
      cause->second += "Could not store";
    } else {
      cause->second += ",";
    }
    cause->second += " " + table.name + " " + std::to_string(static_cast<int32_t>(table.recordCount));
  }
  if (refused.empty()) {
    if (!loggedCauses_.empty()) TheSettings().LogPrintf("Diag: SaveTblRecCountToReg() -- the positions are stored again");
    loggedCauses_.clear();
    return;
  }
  for (const auto& [code, what] : refused) {
    if (!loggedCauses_.insert(code).second) continue;
    TheSettings().LogPrintf("SaveTblRecCountToReg() Error %d: %s; the next pass goes on from there and the store "
                            "is tried again each cycle.",
                            static_cast<int>(code), what.c_str());
  }
}
