#pragma once
// The header fields of a message in the order they were added. Names are
// matched byte for byte; replacing a field moves it to the end.
#include <string>
#include <utility>
#include <vector>

class CHeaderList {
 public:
  virtual ~CHeaderList() = default;

  void Append(const std::string& name, const std::string& value);
  // Removes the first field of that name; false when there is none.
  bool Remove(const std::string& name);
  // Index of the first field of that name, or -1.
  int Find(const std::string& name) const;
  // Remove, then append.
  void Replace(const std::string& name, const std::string& value);

  int Count() const { return static_cast<int>(fields_.size()); }
  const std::string& Name(int index) const { return fields_[static_cast<size_t>(index)].first; }
  const std::string& Value(int index) const { return fields_[static_cast<size_t>(index)].second; }

 private:
  std::vector<std::pair<std::string, std::string>> fields_;
};
