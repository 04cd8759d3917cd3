// The system registry through advapi32. Key handles are kept in the
// RegistryKey; change notifications bridge the system's event to the
// agent's event through a thread-pool wait.
#include <atomic>
#include <cstring>
#include <vector>

#include "platform/errors.h"
#include "platform/registry.h"
#include "platform/win32/windows_api.h"

namespace platform {

const char kDefaultRegistryRoot[] = "the system registry";

// Windows has one registry; there is no root to move.
std::string RegistryRoot() { return kDefaultRegistryRoot; }

namespace {

thread_local std::string lastRegistryError;

// Since Windows 8 a registration outlives the thread that made it.
constexpr DWORD kNotifyThreadAgnostic = 0x10000000;

HKEY RootKey(Hive hive) {
  switch (hive) {
    case Hive::kLocalMachine: return HKEY_LOCAL_MACHINE;
    case Hive::kCurrentUser: return HKEY_CURRENT_USER;
    case Hive::kClassesRoot: return HKEY_CLASSES_ROOT;
  }
  return HKEY_LOCAL_MACHINE;
}

REGSAM Sam(RegAccess access) {
  switch (access) {
    case RegAccess::kRead: return KEY_READ;
    case RegAccess::kSetValue: return KEY_READ | KEY_SET_VALUE;
    case RegAccess::kAll: return KEY_ALL_ACCESS;
  }
  return KEY_READ;
}

long Result(long code) {
  lastRegistryError = code == kErrSuccess ? std::string() : ErrorMessage(code);
  SetLastErrorCode(code);
  return code;
}

bool IsStringType(uint32_t type) { return type == kRegSz || type == kRegExpandSz || type == kRegMultiSz; }

// A value's type and bytes as the registry holds them.
long ReadStoredValue(HKEY key, const std::string& name, DWORD* type, std::string* data) {
  DWORD size = 0;
  long result = RegQueryValueExA(key, name.c_str(), nullptr, type, nullptr, &size);
  // Another writer may grow the value between the two calls.
  while (result == kErrSuccess || result == kErrMoreData) {
    std::string bytes(size, '\0');
    DWORD got = size;
    result = RegQueryValueExA(key, name.c_str(), nullptr, type, reinterpret_cast<BYTE*>(bytes.data()), &got);
    if (result == kErrSuccess) {
      bytes.resize(got);
      *data = std::move(bytes);
      break;
    }
    size = got;
  }
  return result;
}

// One change registration: the system signals its event, a pool wait sets
// the agent's event.
struct Notification {
  HANDLE systemEvent = nullptr;
  HANDLE wait = nullptr;
  ManualResetEvent* target = nullptr;
  std::atomic<bool> fired{false};
};

void CALLBACK OnKeyChanged(void* context, BOOLEAN) {
  auto* notification = static_cast<Notification*>(context);
  notification->target->Set();
  notification->fired = true;
}

void EndNotification(Notification* notification) {
  // Waits for a callback that is running, so the target outlives it.
  if (notification->wait) UnregisterWaitEx(notification->wait, INVALID_HANDLE_VALUE);
  if (notification->systemEvent) CloseHandle(notification->systemEvent);
  delete notification;
}

// The key's path as the registry keeps its case: each part is looked up
// among its parent's subkeys. The path as given when a part is not found.
std::string StoredPath(HKEY root, const std::string& path) {
  std::string stored;
  HKEY parent = root;
  size_t begin = 0;
  while (begin <= path.size()) {
    size_t end = path.find('\\', begin);
    if (end == std::string::npos) end = path.size();
    std::string part = path.substr(begin, end - begin);
    char name[256];
    bool found = false;
    for (DWORD index = 0;; ++index) {
      DWORD length = sizeof name;
      if (RegEnumKeyExA(parent, index, name, &length, nullptr, nullptr, nullptr, nullptr) != kErrSuccess) break;
      if (CompareStringA(LOCALE_INVARIANT, NORM_IGNORECASE, name, static_cast<int>(length), part.c_str(),
                         static_cast<int>(part.size())) == CSTR_EQUAL) {
        part.assign(name, length);
        found = true;
        break;
      }
    }
    HKEY child = nullptr;
    if (!found || RegOpenKeyExA(parent, part.c_str(), 0, KEY_ENUMERATE_SUB_KEYS, &child) != kErrSuccess) {
      if (parent != root) RegCloseKey(parent);
      return path;
    }
    if (parent != root) RegCloseKey(parent);
    parent = child;
    stored += (stored.empty() ? "" : "\\") + part;
    begin = end + 1;
  }
  if (parent != root) RegCloseKey(parent);
  return stored;
}

}  // namespace

RegistryKey::~RegistryKey() { Close(); }

long RegistryKey::Open(Hive hive, const std::string& path, RegAccess access) {
  Close();
  HKEY key = nullptr;
  long result = RegOpenKeyExA(RootKey(hive), path.c_str(), 0, Sam(access), &key);
  if (result != kErrSuccess) return Result(result);
  systemKey_ = key;
  hive_ = hive;
  path_ = StoredPath(RootKey(hive), path);
  access_ = access;
  open_ = true;
  return Result(kErrSuccess);
}

long RegistryKey::Create(Hive hive, const std::string& path) {
  Close();
  HKEY key = nullptr;
  long result = RegCreateKeyExA(RootKey(hive), path.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS,
                                nullptr, &key, nullptr);
  if (result != kErrSuccess) return Result(result);
  systemKey_ = key;
  hive_ = hive;
  path_ = path;
  access_ = RegAccess::kAll;
  open_ = true;
  return Result(kErrSuccess);
}

void RegistryKey::Close() {
  for (uint64_t registration : notifications_) {
    EndNotification(reinterpret_cast<Notification*>(static_cast<uintptr_t>(registration)));
  }
  notifications_.clear();
  if (systemKey_) RegCloseKey(static_cast<HKEY>(systemKey_));
  systemKey_ = nullptr;
  open_ = false;
}

long RegistryKey::CheckAccess(bool forWrite) const {
  if (!open_) return kErrInvalidHandle;
  if (forWrite && access_ == RegAccess::kRead) return kErrAccessDenied;
  return kErrSuccess;
}

long RegistryKey::QueryValue(const std::string& name, uint32_t* type, void* data, uint32_t* size) const {
  long result = CheckAccess(false);
  if (result != kErrSuccess) return Result(result);
  DWORD storedType = 0;
  std::string stored;
  result = ReadStoredValue(static_cast<HKEY>(systemKey_), name, &storedType, &stored);
  if (result != kErrSuccess) return Result(result);
  // The bytes as stored: a string's own zeros count, and one stored without
  // its terminating zero is handed out with one.
  if (IsStringType(storedType) && (stored.empty() || stored.back() != '\0')) stored.push_back('\0');
  if (type) *type = storedType;
  uint32_t needed = static_cast<uint32_t>(stored.size());
  uint32_t available = *size;
  *size = needed;
  if (!data) return Result(kErrSuccess);
  if (available < needed) return Result(kErrMoreData);
  std::memcpy(data, stored.data(), needed);
  return Result(kErrSuccess);
}

long RegistryKey::QueryValue(const std::string& name, RegValue* value) const {
  long result = CheckAccess(false);
  if (result != kErrSuccess) return Result(result);
  DWORD type = 0;
  std::string data;
  result = ReadStoredValue(static_cast<HKEY>(systemKey_), name, &type, &data);
  if (result != kErrSuccess) return Result(result);
  // A string's stored terminating zero is not part of its data, as a
  // string set without one reads the same.
  if ((type == kRegSz || type == kRegExpandSz) && !data.empty() && data.back() == '\0') data.pop_back();
  value->name = name;
  value->type = type;
  value->data = std::move(data);
  return Result(kErrSuccess);
}

long RegistryKey::SetValue(const std::string& name, uint32_t type, const void* data, uint32_t size) {
  long result = CheckAccess(true);
  if (result != kErrSuccess) return Result(result);
  return Result(RegSetValueExA(static_cast<HKEY>(systemKey_), name.c_str(), 0, type,
                               static_cast<const BYTE*>(data), size));
}

// The system's registry reaches the disk lazily whatever is asked.
long RegistryKey::SetValues(const std::vector<RegValue>& values, RegFlush /*flush*/) {
  for (const RegValue& value : values) {
    long result = SetValue(value.name, value.type, value.data.data(), static_cast<uint32_t>(value.data.size()));
    if (result != kErrSuccess) return result;
  }
  return Result(CheckAccess(true));
}

long RegistryKey::SetString(const std::string& name, const std::string& text) {
  return SetValue(name, kRegSz, text.c_str(), static_cast<uint32_t>(text.size() + 1));
}

long RegistryKey::SetDword(const std::string& name, uint32_t value) {
  return SetValue(name, kRegDword, &value, sizeof value);
}

long RegistryKey::DeleteValue(const std::string& name) {
  long result = CheckAccess(true);
  if (result != kErrSuccess) return Result(result);
  return Result(RegDeleteValueA(static_cast<HKEY>(systemKey_), name.c_str()));
}

long RegistryKey::EnumSubKeys(std::vector<std::string>* names) const {
  names->clear();
  long result = CheckAccess(false);
  if (result != kErrSuccess) return Result(result);
  HKEY key = static_cast<HKEY>(systemKey_);
  char name[256];
  for (DWORD index = 0;; ++index) {
    DWORD length = sizeof name;
    result = RegEnumKeyExA(key, index, name, &length, nullptr, nullptr, nullptr, nullptr);
    if (result == kErrNoMoreItems) return Result(kErrSuccess);
    if (result != kErrSuccess) return Result(result);
    names->emplace_back(name, length);
  }
}

long RegistryKey::EnumValues(std::vector<RegValue>* values) const {
  values->clear();
  long result = CheckAccess(false);
  if (result != kErrSuccess) return Result(result);
  HKEY key = static_cast<HKEY>(systemKey_);
  DWORD maxName = 0, maxData = 0;
  result = RegQueryInfoKeyA(key, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &maxName, &maxData,
                            nullptr, nullptr);
  if (result != kErrSuccess) return Result(result);
  std::vector<char> name(maxName + 2);
  std::string data;
  for (DWORD index = 0;; ++index) {
    DWORD nameLength = static_cast<DWORD>(name.size());
    DWORD dataSize = maxData;
    DWORD type = 0;
    data.assign(maxData, '\0');
    result = RegEnumValueA(key, index, name.data(), &nameLength, nullptr, &type,
                           reinterpret_cast<BYTE*>(data.data()), &dataSize);
    if (result == kErrNoMoreItems) return Result(kErrSuccess);
    if (result != kErrSuccess) return Result(result);
    std::string bytes = data.substr(0, dataSize);
    if ((type == kRegSz || type == kRegExpandSz) && !bytes.empty() && bytes.back() == '\0') bytes.pop_back();
    values->push_back({std::string(name.data(), nameLength), type, std::move(bytes)});
  }
}

long RegistryKey::NotifyChange(bool watchSubtree, ManualResetEvent* event) {
  long result = CheckAccess(false);
  if (result != kErrSuccess) return Result(result);
  // Registrations that have signalled are spent; the caller registers anew.
  std::erase_if(notifications_, [](uint64_t registration) {
    auto* spent = reinterpret_cast<Notification*>(static_cast<uintptr_t>(registration));
    if (!spent->fired) return false;
    EndNotification(spent);
    return true;
  });
  auto* notification = new Notification;
  notification->target = event;
  notification->systemEvent = CreateEventA(nullptr, FALSE, FALSE, nullptr);
  if (!notification->systemEvent) {
    long error = LastErrorCode();
    EndNotification(notification);
    return Result(error);
  }
  DWORD filter = REG_NOTIFY_CHANGE_NAME | REG_NOTIFY_CHANGE_LAST_SET;
  HKEY key = static_cast<HKEY>(systemKey_);
  BOOL subtree = watchSubtree ? TRUE : FALSE;
  result = RegNotifyChangeKeyValue(key, subtree, filter | kNotifyThreadAgnostic, notification->systemEvent, TRUE);
  // Systems before Windows 8 do not know the flag; there the registration
  // lasts as long as the calling thread.
  if (result == kErrInvalidParameter) {
    result = RegNotifyChangeKeyValue(key, subtree, filter, notification->systemEvent, TRUE);
  }
  if (result == kErrSuccess &&
      !RegisterWaitForSingleObject(&notification->wait, notification->systemEvent, OnKeyChanged, notification,
                                   INFINITE, WT_EXECUTEONLYONCE)) {
    result = LastErrorCode();
  }
  if (result != kErrSuccess) {
    EndNotification(notification);
    return Result(result);
  }
  notifications_.push_back(reinterpret_cast<uintptr_t>(notification));
  return Result(kErrSuccess);
}

long RegDeleteTree(Hive hive, const std::string& path) {
  return Result(RegDeleteTreeA(RootKey(hive), path.c_str()));
}

// Windows brings its own .reg tools: "reg import" and "reg export" (and
// regedit /s) read and write REGEDIT4 and REGEDIT5 files.
long RegImportText(const std::string&, const std::string&) { return Result(ERROR_CALL_NOT_IMPLEMENTED); }

long RegExportText(Hive, const std::string&, std::string*) { return Result(ERROR_CALL_NOT_IMPLEMENTED); }

std::string LastRegistryError() { return lastRegistryError; }

}  // namespace platform
