#pragma once
// The content of one hive in memory, and its REGEDIT4 text form.
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/registry.h"

namespace platform::hive {

// Keys form a tree, each holding only its own name, so a deep key costs
// memory and time in proportion to its path's length rather than to the sum
// of all its ancestors' paths.
struct Key {
  std::string name;  // as created; "" for the hive's root
  std::vector<RegValue> values;
  std::map<std::string, std::unique_ptr<Key>> subKeys;  // by lower-case name

  Key() = default;
  // Copies the subtree; the depth limit (kMaxKeyDepth) bounds its recursion.
  Key(const Key& other);
  Key& operator=(const Key&) = delete;
  ~Key();
  const RegValue* FindValue(const std::string& name) const;
  RegValue* FindValue(const std::string& name);
};

// The registry's limits on a key path below a hive's root.
constexpr size_t kMaxKeyDepth = 512;
constexpr size_t kMaxKeyNameLength = 255;
// Empty when the path keeps the limits, else why it does not.
std::string KeyPathLimitError(const std::string& path);

struct Data {
  Key root;
  // path is a key path below the root; *casedPath (if given) receives the
  // path as its keys were created.
  Key* Find(const std::string& path, std::string* casedPath = nullptr);
  const Key* Find(const std::string& path, std::string* casedPath = nullptr) const;
  // Creates the key and its missing parents; returns it.
  Key& Create(const std::string& path, std::string* casedPath = nullptr);
  void DeleteTree(const std::string& path);
  std::vector<std::string> SubKeyNames(const std::string& path) const;
  // The key (and with subtree its subkeys) as text, to compare snapshots.
  std::string Snapshot(const std::string& path, bool subtree) const;
};

// Calls visit(key, path, depth) for top and every key below it, parents
// before children and siblings by lower-case name. The walk keeps its own
// stack, so deep trees cannot exhaust the thread's.
void WalkTree(const Key& top, const std::string& topPath,
              const std::function<void(const Key&, const std::string&, size_t)>& visit);

// One "[KEY]" block of a .reg text: values to set or delete, or the whole key
// to delete ("[-KEY]").
struct Section {
  Hive hive = Hive::kLocalMachine;
  std::string path;
  bool deleteKey = false;
  struct Entry {
    RegValue value;
    bool deleteValue = false;
  };
  std::vector<Entry> entries;
};

// Parses .reg text; on failure *error names the file and line.
bool ParseRegText(const std::string& text, const std::string& fileName, std::vector<Section>* sections,
                  std::string* error);
// Applies parsed sections to a hive's data (sections of other hives are skipped).
void ApplySections(const std::vector<Section>& sections, Hive hive, Data* data);
// The REGEDIT4 text of the keys at and below path ("" for the whole hive).
std::string FormatRegText(const Data& data, Hive hive, const std::string& path);

std::string NormalizeKeyPath(const std::string& path);

// Whether a key path or value name can be stored. The hive file holds one
// key or value a line, so a line feed (or any other control byte) in a name
// would break its line and leave the whole hive unreadable.
bool IsStorableName(const std::string& name);

}  // namespace platform::hive
