#pragma once
// The command line of dvr-sim: positional words and "--name value" options
// (an option may repeat).
#include <map>
#include <set>
#include <string>
#include <vector>

class SimArgs {
 public:
  // Options that take no value.
  SimArgs(const std::vector<std::string>& words, const std::set<std::string>& flags);
  bool ok() const { return error_.empty(); }
  const std::string& error() const { return error_; }

  const std::vector<std::string>& positional() const { return positional_; }
  bool Has(const std::string& option) const { return options_.count(option) != 0; }
  std::string Get(const std::string& option, const std::string& fallback = std::string()) const;
  std::vector<std::string> GetAll(const std::string& option) const;
  // Options given that are not in the list.
  std::vector<std::string> Unknown(const std::set<std::string>& known) const;

 private:
  std::vector<std::string> positional_;
  std::multimap<std::string, std::string> options_;
  std::string error_;
};

// A whole decimal number in [min, max].
bool ParseNumber(const std::string& text, long long min, long long max, long long* value);
// "0,2,5", "all" (every camera below total) or "none".
bool ParseCameraList(const std::string& text, int total, std::set<int>* cameras);
