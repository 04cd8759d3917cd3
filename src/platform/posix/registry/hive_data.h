#pragma once
// The content of one hive in memory, and its REGEDIT4 text form.
#include <map>
#include <string>
#include <vector>

#include "platform/registry.h"

namespace platform::hive {

struct Key {
  std::string path;  // as created, relative to the hive's root; "" is the root
  std::vector<RegValue> values;
  const RegValue* FindValue(const std::string& name) const;
  RegValue* FindValue(const std::string& name);
};

struct Data {
  std::map<std::string, Key> keys;  // by lower-case path
  Data();
  Key* Find(const std::string& path);
  const Key* Find(const std::string& path) const;
  // Creates the key and its missing parents; returns it.
  Key& Create(const std::string& path);
  bool HasSubKeys(const std::string& path) const;
  void DeleteTree(const std::string& path);
  std::vector<std::string> SubKeyNames(const std::string& path) const;
  // The key (and with subtree its subkeys) as text, to compare snapshots.
  std::string Snapshot(const std::string& path, bool subtree) const;
};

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
std::string LowerPath(const std::string& path);
// Whether a lower-case key path lies strictly below the lower-case parent
// ("" is the root, so every other key is below it).
bool IsBelow(const std::string& lowerKey, const std::string& lowerParent);

// Whether a key path or value name can be stored. The hive file holds one
// key or value a line, so a line feed (or any other control byte) in a name
// would break its line and leave the whole hive unreadable.
bool IsStorableName(const std::string& name);

}  // namespace platform::hive
