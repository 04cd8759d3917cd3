/*
 * Keeps the fields in a vector of name-value pairs and searches it from the front.
 */
#include "mail/header_list.h"

void CHeaderList::Append(const std::string& name, const std::string& value) {
  fields_.emplace_back(name, value);
}

bool CHeaderList::Remove(const std::string& name) {
  int index = Find(name);
  if (index < 0) return false;
  fields_.erase(fields_.begin() + index);
  return true;
}

int CHeaderList::Find(const std::string& name) const {
  for (size_t i = 0; i < fields_.size(); ++i) {
    if (fields_[i].first == name) return static_cast<int>(i);
  }
  return -1;
}

void CHeaderList::Replace(const std::string& name, const std::string& value) {
  // Only the first match is removed, so a second field of that name stays beside the new one.
  Remove(name);
  Append(name, value);
}
