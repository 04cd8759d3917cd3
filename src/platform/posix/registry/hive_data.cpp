/*
 * Keeps a tree of keys in memory, with paths whose names are separated by backslashes. Each key
 * stores its children in a map under the lower-cased ASCII name and keeps the name with its
 * original casing, so lookups ignore case while listings show stored names. Find, Create and
 * DeleteTree split a path into names and walk the maps from the root. WalkTree and Snapshot visit
 * a subtree depth first in map order, and the destructor takes a tree apart with explicit stacks
 * instead of recursion.
 */
#include "platform/posix/registry/hive_data.h"

#include "common/strings.h"

namespace platform::hive {

std::string NormalizeKeyPath(const std::string& path) {
  std::string result;
  for (char c : path) {
    // Leading and repeated separators are dropped here, and trailing ones by the loop below:
    // "\\a\\\\b\\" becomes "a\\b".
    if (c == '\\' && (result.empty() || result.back() == '\\')) continue;
    result.push_back(c);
  }
  while (!result.empty() && result.back() == '\\') result.pop_back();
  return result;
}

bool IsStorableName(const std::string& name) {
  for (unsigned char c : name) {
    // The bytes are read as unsigned, so only control characters are rejected; bytes of 0x80 and
    // above pass.
    if (c < 0x20) return false;
  }
  return true;
}

namespace {

// The names of a key path's keys, top down; empty parts are skipped.
std::vector<std::string> SplitKeyPath(const std::string& path) {
  std::vector<std::string> names;
  size_t start = 0;
  // An empty path yields no names: end is 0, nothing is pushed, and start becomes 1, which ends
  // the loop.
  while (start <= path.size()) {
    size_t end = path.find('\\', start);
    if (end == std::string::npos) end = path.size();
    if (end > start) names.push_back(path.substr(start, end - start));
    start = end + 1;
  }
  return names;
}

void AppendName(std::string* path, const std::string& name) {
  if (!path->empty()) path->push_back('\\');
  path->append(name);
}

template <typename KeyType>
KeyType* FindIn(KeyType* root, const std::string& path, std::string* casedPath) {
  KeyType* key = root;
  std::string cased;
  for (const std::string& name : SplitKeyPath(path)) {
    // An empty path returns the root itself. casedPath is built from the stored names, so looking
    // up "SOFTWARE" under a key stored as "Software" yields "Software". It is written only when
    // the whole path is found.
    auto found = key->subKeys.find(ToLowerAscii(name));
    if (found == key->subKeys.end()) return nullptr;
    key = found->second.get();
    AppendName(&cased, key->name);
  }
  if (casedPath) *casedPath = std::move(cased);
  return key;
}

}  // namespace

std::string KeyPathLimitError(const std::string& path) {
  std::vector<std::string> names = SplitKeyPath(path);
  // The depth is checked before any name's length, so a path that breaks both limits reports its
  // depth; an empty string means it is within both limits.
  if (names.size() > kMaxKeyDepth) {
    return "a key path has " + std::to_string(names.size()) + " levels; at most " + std::to_string(kMaxKeyDepth) +
           " are allowed";
  }
  for (const std::string& name : names) {
    if (name.size() > kMaxKeyNameLength) {
      return "a key name has " + std::to_string(name.size()) + " characters; at most " +
             std::to_string(kMaxKeyNameLength) + " are allowed";
    }
  }
  return "";
}

Key::Key(const Key& other) : name(other.name), values(other.values) {
  // Each child is copied in turn, so the copy owns a separate tree.
  for (const auto& [lower, child] : other.subKeys) subKeys.emplace(lower, std::make_unique<Key>(*child));
}

// Takes the subtree apart level by level, so destroying a deep tree does not
// recurse once per level.
Key::~Key() {
  std::vector<std::unique_ptr<Key>> pending;
  for (auto& [lower, child] : subKeys) pending.push_back(std::move(child));
  subKeys.clear();
  while (!pending.empty()) {
    std::unique_ptr<Key> key = std::move(pending.back());
    pending.pop_back();
    for (auto& [lower, child] : key->subKeys) pending.push_back(std::move(child));
    key->subKeys.clear();
  }
}

const RegValue* Key::FindValue(const std::string& name) const {
  for (const RegValue& value : values) {
    // Values are scanned in order and compared without regard to case, so the first matching entry
    // wins.
    if (EqualsNoCase(value.name, name)) return &value;
  }
  return nullptr;
}

RegValue* Key::FindValue(const std::string& name) {
  return const_cast<RegValue*>(static_cast<const Key*>(this)->FindValue(name));
}

Key* Data::Find(const std::string& path, std::string* casedPath) { return FindIn(&root, path, casedPath); }

const Key* Data::Find(const std::string& path, std::string* casedPath) const {
  return FindIn(&root, path, casedPath);
}

Key& Data::Create(const std::string& path, std::string* casedPath) {
  Key* key = &root;
  std::string cased;
  for (std::string& name : SplitKeyPath(path)) {
    // try_emplace leaves a null pointer for a new name, so a key is built only when it was added.
    // A key that already exists keeps its first casing.
    auto [it, added] = key->subKeys.try_emplace(ToLowerAscii(name));
    if (added) {
      it->second = std::make_unique<Key>();
      it->second->name = std::move(name);
    }
    key = it->second.get();
    AppendName(&cased, key->name);
  }
  if (casedPath) *casedPath = std::move(cased);
  return *key;
}

void Data::DeleteTree(const std::string& path) {
  std::vector<std::string> names = SplitKeyPath(path);
  // An empty path empties the root but keeps the root itself.
  if (names.empty()) {
    root.values.clear();
    root.subKeys.clear();
    return;
  }
  std::string last = ToLowerAscii(names.back());
  names.pop_back();
  std::string parentPath;
  for (const std::string& name : names) AppendName(&parentPath, name);
  // A missing parent or a missing last key leaves the tree unchanged.
  Key* parent = Find(parentPath);
  if (parent) parent->subKeys.erase(last);
}

std::vector<std::string> Data::SubKeyNames(const std::string& path) const {
  std::vector<std::string> names;
  const Key* key = Find(path);
  if (!key) return names;
  // Names come in the order of their lower-cased map keys, not in the order they were created.
  for (const auto& [lower, child] : key->subKeys) names.push_back(child->name);
  return names;
}

std::string Data::Snapshot(const std::string& path, bool subtree) const {
  const Key* top = Find(path);
  if (!top) return "";
  std::string text;
  // Each key by its depth and own name: in the walk's fixed order that
  // describes the subtree completely without repeating whole paths.
  auto add = [&](const Key& key, size_t depth) {
    text += "[" + std::to_string(depth) + ":" + key.name + "]\n";
    for (const RegValue& value : key.values) {
      // Each value's data size is written before the data, so data that contains newlines can
      // still be told apart from the next line.
      text += value.name + "\x01" + std::to_string(value.type) + "\x01" + std::to_string(value.data.size()) + "\x01" +
              value.data + "\n";
    }
  };
  if (!subtree) {
    add(*top, 0);
    return text;
  }
  WalkTree(*top, "", [&](const Key& key, const std::string&, size_t depth) { add(key, depth); });
  return text;
}

void WalkTree(const Key& top, const std::string& topPath,
              const std::function<void(const Key&, const std::string&, size_t)>& visit) {
  using Child = std::map<std::string, std::unique_ptr<Key>>::const_iterator;
  struct Frame {
    const Key* key;
    size_t pathLength;
    Child next;
  };
  std::string path = topPath;
  visit(top, path, 0);
  // Each frame holds the next child to visit and the path length to cut back to. A child's depth
  // is the stack size before its frame is pushed, so the top has depth 0 and its children have
  // depth 1.
  std::vector<Frame> stack{{&top, path.size(), top.subKeys.begin()}};
  while (!stack.empty()) {
    Frame& frame = stack.back();
    if (frame.next == frame.key->subKeys.end()) {
      stack.pop_back();
      continue;
    }
    const Key& child = *frame.next->second;
    ++frame.next;
    path.resize(frame.pathLength);
    AppendName(&path, child.name);
    visit(child, path, stack.size());
    stack.push_back({&child, path.size(), child.subKeys.begin()});
  }
}

}  // namespace platform::hive
