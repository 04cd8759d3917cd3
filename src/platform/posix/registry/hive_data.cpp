#include "platform/posix/registry/hive_data.h"

#include "common/strings.h"

namespace platform::hive {

std::string NormalizeKeyPath(const std::string& path) {
  std::string result;
  for (char c : path) {
    if (c == '\\' && (result.empty() || result.back() == '\\')) continue;
    result.push_back(c);
  }
  while (!result.empty() && result.back() == '\\') result.pop_back();
  return result;
}

std::string LowerPath(const std::string& path) { return ToLowerAscii(NormalizeKeyPath(path)); }

bool IsStorableName(const std::string& name) {
  for (unsigned char c : name) {
    if (c < 0x20) return false;
  }
  return true;
}

const RegValue* Key::FindValue(const std::string& name) const {
  for (const RegValue& value : values) {
    if (EqualsNoCase(value.name, name)) return &value;
  }
  return nullptr;
}

RegValue* Key::FindValue(const std::string& name) {
  return const_cast<RegValue*>(static_cast<const Key*>(this)->FindValue(name));
}

Data::Data() { keys[""] = Key{}; }

Key* Data::Find(const std::string& path) {
  auto found = keys.find(LowerPath(path));
  return found == keys.end() ? nullptr : &found->second;
}

const Key* Data::Find(const std::string& path) const {
  auto found = keys.find(LowerPath(path));
  return found == keys.end() ? nullptr : &found->second;
}

Key& Data::Create(const std::string& path) {
  std::string normal = NormalizeKeyPath(path);
  size_t slash = normal.rfind('\\');
  if (slash != std::string::npos) Create(normal.substr(0, slash));
  auto [it, added] = keys.try_emplace(ToLowerAscii(normal));
  if (added) it->second.path = normal;
  return it->second;
}

bool IsBelow(const std::string& lowerKey, const std::string& lowerParent) {
  if (lowerParent.empty()) return !lowerKey.empty();
  return lowerKey.size() > lowerParent.size() + 1 && lowerKey.compare(0, lowerParent.size(), lowerParent) == 0 &&
         lowerKey[lowerParent.size()] == '\\';
}

bool Data::HasSubKeys(const std::string& path) const {
  std::string lower = LowerPath(path);
  for (const auto& [key, node] : keys) {
    if (IsBelow(key, lower)) return true;
  }
  return false;
}

void Data::DeleteTree(const std::string& path) {
  std::string lower = LowerPath(path);
  for (auto it = keys.begin(); it != keys.end();) {
    if (it->first == lower || IsBelow(it->first, lower)) {
      it = keys.erase(it);
    } else {
      ++it;
    }
  }
  if (lower.empty()) keys[""] = Key{};
}

std::vector<std::string> Data::SubKeyNames(const std::string& path) const {
  std::string lower = LowerPath(path);
  std::vector<std::string> names;
  for (const auto& [key, node] : keys) {
    if (!IsBelow(key, lower)) continue;
    std::string rest = node.path.substr(lower.empty() ? 0 : lower.size() + 1);
    if (rest.find('\\') == std::string::npos) names.push_back(rest);
  }
  return names;
}

std::string Data::Snapshot(const std::string& path, bool subtree) const {
  std::string lower = LowerPath(path);
  std::string text;
  for (const auto& [key, node] : keys) {
    bool inside = key == lower || (subtree && IsBelow(key, lower));
    if (!inside) continue;
    text += "[" + node.path + "]\n";
    for (const RegValue& value : node.values) {
      text += value.name + "\x01" + std::to_string(value.type) + "\x01" + value.data + "\n";
    }
  }
  return text;
}

}  // namespace platform::hive
