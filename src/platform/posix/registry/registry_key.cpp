/*
 * Implements RegistryKey and RegDeleteTree over the hive files. A key object holds only its hive,
 * its path as created, the registry root and the access it was granted; every query rereads the
 * hive through the read cache and finds the path again, and every change runs inside ModifyHive,
 * so each call sees other processes' changes and keeps them. Each public call stores its result as
 * the last error code through Result. Change notifications are registered with the notifier and
 * cancelled when the key is closed or destroyed.
 */
#include <cstdlib>
#include <cstring>

#include "common/strings.h"
#include "platform/errors.h"
#include "platform/posix/registry/hive_store.h"
#include "platform/posix/registry/registry_notifier.h"
#include "platform/registry.h"

namespace platform {

const char kDefaultRegistryRoot[] = "/var/lib/trellane/registry";

// A non-empty environment setting overrides the built-in directory; an empty one counts as unset.
std::string RegistryRoot() {
  const char* root = std::getenv("TRELLANE_REGISTRY_DIR");
  return root && *root ? std::string(root) : std::string(kDefaultRegistryRoot);
}

namespace {

bool IsStringType(uint32_t type) { return type == kRegSz || type == kRegExpandSz || type == kRegMultiSz; }

long Result(long code) {
  SetLastErrorCode(code);
  return code;
}

// Refuses a name the hive file cannot hold before the hive is touched. The
// separators of a key path are printable, so one check covers every part.
long CheckName(const std::string& name) {
  if (hive::IsStorableName(name)) return kErrSuccess;
  hive::SetRegistryError("a key or value name cannot hold a line break or other control character");
  return kErrInvalidParameter;
}

long CheckKeyPathLimits(const std::string& path) {
  std::string error = hive::KeyPathLimitError(path);
  if (error.empty()) return kErrSuccess;
  hive::SetRegistryError(error);
  return kErrInvalidParameter;
}

}  // namespace

RegistryKey::~RegistryKey() { Close(); }

long RegistryKey::Open(Hive hive, const std::string& path, RegAccess access) {
  // Close cancels notifications and marks the key closed first, so a failed Open leaves the object
  // closed rather than still on its old key.
  Close();
  std::string root = RegistryRoot();
  std::shared_ptr<const hive::Data> data;
  long result = hive::ReadHive(root, hive, &data);
  if (result != kErrSuccess) return Result(result);
  std::string casedPath;
  // Open only checks that the key exists now; nothing pins it, so later calls can find it deleted
  // and return kErrKeyDeleted.
  if (!data->Find(path, &casedPath)) return Result(kErrFileNotFound);
  hive_ = hive;
  // path_ keeps the names as they were created, whatever case the caller passed.
  path_ = casedPath;
  root_ = root;
  access_ = access;
  open_ = true;
  return Result(kErrSuccess);
}

long RegistryKey::Create(Hive hive, const std::string& path) {
  Close();
  // Both checks run before ModifyHive, so a rejected name never locks or touches the hive.
  long result = CheckName(path);
  if (result == kErrSuccess) result = CheckKeyPathLimits(path);
  if (result != kErrSuccess) return Result(result);
  std::string root = RegistryRoot();
  std::string created;
  result = hive::ModifyHive(root, hive, [&](hive::Data& data, bool* changed) {
    *changed = data.Find(path) == nullptr;
    data.Create(path, &created);
    return kErrSuccess;
  });
  if (result != kErrSuccess) return Result(result);
  hive_ = hive;
  path_ = created;
  root_ = root;
  access_ = RegAccess::kAll;
  open_ = true;
  return Result(kErrSuccess);
}

void RegistryKey::Close() {
  // Cancelling here means a closed or reopened key's event is no longer set for the old
  // registrations.
  for (uint64_t id : notifications_) hive::CancelChangeNotification(id);
  notifications_.clear();
  open_ = false;
}

long RegistryKey::CheckAccess(bool forWrite) const {
  if (!open_) return kErrInvalidHandle;
  // Only kRead refuses writes; any other access value allows both reading and writing.
  if (forWrite && access_ == RegAccess::kRead) return kErrAccessDenied;
  return kErrSuccess;
}

namespace {
struct LoadedKey {
  std::shared_ptr<const hive::Data> data;  // keeps key alive
  const hive::Key* key = nullptr;
};

// Given the open key's access check, reads its hive and finds the key in it
// again, since another process may have changed or deleted it since it was
// opened.
long LoadOpenKey(long accessResult, const std::string& root, Hive hive, const std::string& path, LoadedKey* loaded) {
  // Taking the access result as an argument lets each reader run one chain and report its first
  // error.
  if (accessResult != kErrSuccess) return accessResult;
  long result = hive::ReadHive(root, hive, &loaded->data);
  if (result != kErrSuccess) return result;
  loaded->key = loaded->data->Find(path);
  // A key gone since Open is kErrKeyDeleted, kept apart from kErrFileNotFound, which means a
  // missing value.
  return loaded->key ? kErrSuccess : kErrKeyDeleted;
}
}  // namespace

long RegistryKey::QueryValue(const std::string& name, RegValue* value) const {
  LoadedKey loaded;
  long result = LoadOpenKey(CheckAccess(false), root_, hive_, path_, &loaded);
  if (result != kErrSuccess) return Result(result);
  const RegValue* found = loaded.key->FindValue(name);
  if (!found) return Result(kErrFileNotFound);
  *value = *found;
  return Result(kErrSuccess);
}

// With data null only the needed size is reported; with *size too small, *size gets the needed
// size and kErrMoreData is returned. String types gain a NUL when the stored data lacks one, so
// stored "ab" needs 3 bytes.
long RegistryKey::QueryValue(const std::string& name, uint32_t* type, void* data, uint32_t* size) const {
  RegValue value;
  long result = QueryValue(name, &value);
  if (result != kErrSuccess) return result;
  bool addTerminator = IsStringType(value.type) && (value.data.empty() || value.data.back() != '\0');
  uint32_t needed = static_cast<uint32_t>(value.data.size() + (addTerminator ? 1 : 0));
  if (type) *type = value.type;
  // With size null only the type can be asked for; asking for data without a size is refused.
  if (!size) return Result(data ? kErrInvalidParameter : kErrSuccess);
  if (data && *size < needed) {
    *size = needed;
    return Result(kErrMoreData);
  }
  if (data) {
    std::memcpy(data, value.data.data(), value.data.size());
    if (addTerminator) static_cast<char*>(data)[value.data.size()] = '\0';
  }
  *size = needed;
  return Result(kErrSuccess);
}

namespace {
// Puts the value into the key; true when that changed what the key held.
bool PutValue(hive::Key* key, const RegValue& value) {
  RegValue* existing = key->FindValue(value.name);
  if (!existing) {
    key->values.push_back(value);
    return true;
  }
  if (existing->type == value.type && existing->data == value.data) return false;
  existing->type = value.type;
  existing->data = value.data;
  return true;
}
}  // namespace

long RegistryKey::SetValue(const std::string& name, uint32_t type, const void* data, uint32_t size) {
  // data must hold size bytes; they are copied into the value before anything else runs.
  return SetValues({RegValue{name, type, std::string(static_cast<const char*>(data), size)}});
}

long RegistryKey::SetValues(const std::vector<RegValue>& values, RegFlush flush) {
  // Access and every name are checked before ModifyHive, keeping the first failure, so a bad name
  // in the batch writes none of the values.
  long result = CheckAccess(true);
  for (const RegValue& value : values) {
    if (result == kErrSuccess) result = CheckName(value.name);
  }
  if (result != kErrSuccess) return Result(result);
  result = hive::ModifyHive(root_, hive_, [&](hive::Data& hiveData, bool* changed) {
    hive::Key* key = hiveData.Find(path_);
    if (!key) return kErrKeyDeleted;
    // PutValue comes first in the or, so every value is stored even after *changed is already
    // true.
    for (const RegValue& value : values) *changed = PutValue(key, value) || *changed;
    return kErrSuccess;
  }, flush == RegFlush::kLazy ? Durability::kContentFirst : Durability::kDurable);
  return Result(result);
}

long RegistryKey::SetString(const std::string& name, const std::string& text) {
  return SetValue(name, kRegSz, text.data(), static_cast<uint32_t>(text.size()));
}

long RegistryKey::SetDword(const std::string& name, uint32_t value) {
  // The four bytes go in host byte order, the order FormatValue reads them in.
  return SetValue(name, kRegDword, &value, sizeof value);
}

long RegistryKey::DeleteValue(const std::string& name) {
  long result = CheckAccess(true);
  if (result != kErrSuccess) return Result(result);
  result = hive::ModifyHive(root_, hive_, [&](hive::Data& hiveData, bool* changed) {
    hive::Key* key = hiveData.Find(path_);
    if (!key) return kErrKeyDeleted;
    RegValue* existing = key->FindValue(name);
    // Returning an error from the change makes ModifyHive return it without writing.
    if (!existing) return kErrFileNotFound;
    key->values.erase(key->values.begin() + (existing - key->values.data()));
    *changed = true;
    return kErrSuccess;
  });
  return Result(result);
}

long RegistryKey::EnumSubKeys(std::vector<std::string>* names) const {
  LoadedKey loaded;
  long result = LoadOpenKey(CheckAccess(false), root_, hive_, path_, &loaded);
  if (result != kErrSuccess) return Result(result);
  *names = loaded.data->SubKeyNames(path_);
  return Result(kErrSuccess);
}

long RegistryKey::EnumValues(std::vector<RegValue>* values) const {
  LoadedKey loaded;
  long result = LoadOpenKey(CheckAccess(false), root_, hive_, path_, &loaded);
  if (result != kErrSuccess) return Result(result);
  *values = loaded.key->values;
  return Result(kErrSuccess);
}

long RegistryKey::NotifyChange(bool watchSubtree, ManualResetEvent* event) {
  long result = CheckAccess(false);
  if (result != kErrSuccess) return Result(result);
  // The notifier records a snapshot now and sets event once this key's text differs after a hive
  // file changes; id 0 means it could not start watching.
  uint64_t id = hive::RegisterChangeNotification(root_, hive_, path_, watchSubtree, event);
  if (id == 0) return Result(kErrRegistryIoFailed);
  // Kept so Close can cancel it; the notifier drops a registration once it has set its event, so
  // each fires at most once.
  notifications_.push_back(id);
  return Result(kErrSuccess);
}

long RegDeleteTree(Hive hive, const std::string& path) {
  // Deleting an absent key returns kErrFileNotFound and writes nothing.
  long result = hive::ModifyHive(RegistryRoot(), hive, [&](hive::Data& data, bool* changed) {
    if (!data.Find(path)) return kErrFileNotFound;
    data.DeleteTree(path);
    *changed = true;
    return kErrSuccess;
  });
  return Result(result);
}

}  // namespace platform
