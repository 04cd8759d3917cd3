#pragma once
// The registry the agent, the database agent and the DVR keep their settings
// in. Keys and values are found without regard to letter case and keep the
// case they were created with. Results are system error codes (errors.h).
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/event.h"

namespace platform {

enum class Hive { kLocalMachine, kCurrentUser, kClassesRoot };

constexpr uint32_t kRegNone = 0;
constexpr uint32_t kRegSz = 1;
constexpr uint32_t kRegExpandSz = 2;
constexpr uint32_t kRegBinary = 3;
constexpr uint32_t kRegDword = 4;
constexpr uint32_t kRegMultiSz = 7;

enum class RegAccess {
  kRead,      // an existing key, for reading
  kSetValue,  // an existing key, for setting values
  kAll,       // an existing key, full access
};

// When a change reaches the disk. The system's own registry writes lazily;
// the hive files normally wait for the disk. kLazy is for values whose loss
// in a crash costs only repeated work: the change may be undone by a crash,
// leaving the hive as it was before, whole, but never torn or empty.
enum class RegFlush { kNow, kLazy };

struct RegValue {
  std::string name;
  uint32_t type = kRegNone;
  std::string data;  // the stored bytes, exactly as written
};

// "HKEY_LOCAL_MACHINE", "HKLM" and so on; false for an unknown root name.
bool ParseHiveName(const std::string& name, Hive* hive);
const char* HiveName(Hive hive);

class RegistryKey {
 public:
  RegistryKey() = default;
  ~RegistryKey();
  RegistryKey(const RegistryKey&) = delete;
  RegistryKey& operator=(const RegistryKey&) = delete;

  long Open(Hive hive, const std::string& path, RegAccess access);
  // Creates the key and any missing parents, or opens it; full access.
  long Create(Hive hive, const std::string& path);
  void Close();
  bool IsOpen() const { return open_; }

  // The platform's query rules: *size is the buffer size in and the data
  // size out; a buffer that is too small gives kErrMoreData. A string that
  // is stored without a terminating zero needs one more byte, which the call
  // adds. data may be null to ask for the size alone.
  long QueryValue(const std::string& name, uint32_t* type, void* data, uint32_t* size) const;
  long QueryValue(const std::string& name, RegValue* value) const;
  long SetValue(const std::string& name, uint32_t type, const void* data, uint32_t size);
  // Sets several values of this key in one change, which the hive files
  // write once, with one lock and one flush to disk for all of them; a name
  // they cannot hold sets none. Where the system sets values one by one, a
  // failure leaves those before it set.
  long SetValues(const std::vector<RegValue>& values, RegFlush flush = RegFlush::kNow);
  long SetString(const std::string& name, const std::string& text);
  long SetDword(const std::string& name, uint32_t value);
  long DeleteValue(const std::string& name);

  long EnumSubKeys(std::vector<std::string>* names) const;
  long EnumValues(std::vector<RegValue>* values) const;

  // Sets the event once when a value or subkey at or below this key (or only
  // this key's values, without subtree) is added, changed or deleted by any
  // process. Register again after each signal. Closing the key ends it.
  long NotifyChange(bool watchSubtree, ManualResetEvent* event);

  Hive hive() const { return hive_; }
  const std::string& path() const { return path_; }

 private:
  long CheckAccess(bool forWrite) const;
  Hive hive_ = Hive::kLocalMachine;
  std::string path_;
  std::string root_;
  RegAccess access_ = RegAccess::kRead;
  bool open_ = false;
  std::vector<uint64_t> notifications_;
  // The system's key handle where the platform keeps the registry.
  [[maybe_unused]] void* systemKey_ = nullptr;
};

// Deletes a key with its whole subtree.
long RegDeleteTree(Hive hive, const std::string& path);

// Applies a .reg text (REGEDIT4): keys and values to set, "[-KEY]" and
// "NAME"=- to delete. Nothing is applied when the text is malformed.
long RegImportText(const std::string& text, const std::string& fileName);
// The key and its subtree as REGEDIT4 text.
long RegExportText(Hive hive, const std::string& path, std::string* text);

// The directory that holds the hive files: $TRELLANE_REGISTRY_DIR, else
// kDefaultRegistryRoot.
std::string RegistryRoot();
extern const char kDefaultRegistryRoot[];
// What went wrong in this thread's last failed registry call, naming the
// hive file and line for a damaged hive.
std::string LastRegistryError();

}  // namespace platform
