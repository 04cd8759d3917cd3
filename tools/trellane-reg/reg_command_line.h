#pragma once
// The reg.exe-style command line: a verb, a key or file, and /switches.
#include <string>
#include <vector>

#include "platform/registry.h"

struct RegCommand {
  std::string verb;              // query, add, delete, import, export
  std::vector<std::string> operands;
  platform::Hive hive = platform::Hive::kLocalMachine;
  std::string keyPath;           // below the root
  std::string keyText;           // as typed, for messages
  bool hasValueName = false;     // /v or /ve given
  std::string valueName;
  std::string typeName = "REG_SZ";
  bool hasData = false;
  std::string data;
  bool force = false;            // /f
  bool recursive = false;        // /s
};

// False with *error set when the command line cannot be understood.
bool ParseRegCommand(const std::vector<std::string>& args, RegCommand* command, std::string* error);
// Splits "HKLM\SOFTWARE\X" into its root and path.
bool ParseRootedKey(const std::string& text, platform::Hive* hive, std::string* path);
