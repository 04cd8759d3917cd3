/*
 * Splits a command's words into positional words and named options, answers lookups on those
 * options, and parses plain decimal numbers and camera lists.
 */
#include "sim_args.h"

#include <sstream>

SimArgs::SimArgs(const std::vector<std::string>& words, const std::set<std::string>& flags) {
  for (size_t i = 0; i < words.size(); ++i) {
    const std::string& word = words[i];
    // Only words starting with "--" and longer than two characters are options, so "--" alone and
    // "-x" stay positional.
    if (word.size() < 3 || word.compare(0, 2, "--") != 0) {
      positional_.push_back(word);
      continue;
    }
    std::string name = word.substr(2);
    std::string value;
    // The value is everything after the first "=": "--name=2=Front" gives option name with value
    // "2=Front".
    size_t equals = name.find('=');
    if (equals != std::string::npos) {
      value = name.substr(equals + 1);
      name = name.substr(0, equals);
    } else if (!flags.count(name)) {
      // A non-flag option as the last word sets the error and stops, keeping only the options read
      // so far.
      if (i + 1 >= words.size()) {
        error_ = "option --" + name + " needs a value";
        return;
      }
      value = words[++i];
    }
    options_.emplace(name, value);
  }
}

std::string SimArgs::Get(const std::string& option, const std::string& fallback) const {
  auto found = options_.find(option);
  return found == options_.end() ? fallback : found->second;
}

std::vector<std::string> SimArgs::GetAll(const std::string& option) const {
  std::vector<std::string> values;
  auto range = options_.equal_range(option);
  for (auto it = range.first; it != range.second; ++it) values.push_back(it->second);
  return values;
}

std::vector<std::string> SimArgs::Unknown(const std::set<std::string>& known) const {
  std::vector<std::string> unknown;
  for (const auto& [name, value] : options_) {
    if (!known.count(name)) unknown.push_back("--" + name);
  }
  return unknown;
}

bool ParseNumber(const std::string& text, long long min, long long max, long long* value) {
  // Digits only, with no sign or spaces; a limit of 18 digits keeps result*10 within long long.
  if (text.empty() || text.size() > 18) return false;
  long long result = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    result = result * 10 + (c - '0');
  }
  if (result < min || result > max) return false;
  *value = result;
  return true;
}

// "0,2,5" gives {0,2,5}; each item must be 0 to 99 whatever total is, duplicates collapse, and an
// empty item as in "0,,2" fails.
bool ParseCameraList(const std::string& text, int total, std::set<int>* cameras) {
  cameras->clear();
  if (text == "none" || text.empty()) return true;
  if (text == "all") {
    for (int i = 0; i < total; ++i) cameras->insert(i);
    return true;
  }
  std::istringstream in(text);
  std::string item;
  while (std::getline(in, item, ',')) {
    long long camera = 0;
    if (!ParseNumber(item, 0, 99, &camera)) return false;
    cameras->insert(static_cast<int>(camera));
  }
  return true;
}
