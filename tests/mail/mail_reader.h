#pragma once
// What a real mail reader (Python's email package) makes of a message.
#include <map>
#include <string>
#include <vector>

struct ReadMail {
  bool parsed = false;
  std::string errors;                         // the parser's output when it failed
  std::map<std::string, std::string> fields;  // see parse_message.py
  std::vector<std::string> payloads;          // decoded content of each leaf part

  std::string operator[](const std::string& key) const {
    auto found = fields.find(key);
    return found == fields.end() ? std::string("<missing ") + key + ">" : found->second;
  }
};

ReadMail ReadMailText(const std::string& text);
ReadMail ReadMailFile(const std::string& path);
