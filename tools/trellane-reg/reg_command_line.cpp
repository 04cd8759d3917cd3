/*
 * Turns the arguments after the program name into a RegCommand. The verb is lowercased, and each
 * later token is either one of six switches or an operand kept in order. /v, /t and /d also
 * consume the token after them. For query, add, delete and export the first operand is split into
 * hive and path by ParseRootedKey. Import and unknown verbs skip that step and are judged later by
 * RunRegCommand.
 */
#include "reg_command_line.h"

#include "common/strings.h"

// Only the first backslash splits: "HKLM\SOFTWARE\X" gives root "HKLM" and path "SOFTWARE\X", and
// "HKCU" alone gives path "". The root name is checked by platform::ParseHiveName, and *path is
// left untouched when it fails.
bool ParseRootedKey(const std::string& text, platform::Hive* hive, std::string* path) {
  size_t slash = text.find('\\');
  std::string root = text.substr(0, slash);
  if (!platform::ParseHiveName(root, hive)) return false;
  *path = slash == std::string::npos ? "" : text.substr(slash + 1);
  return true;
}

namespace {

// On success *i is moved onto the value, so the caller's loop does not read it again as an operand
// or switch; the value is taken as it stands, so "/v /f" names a value "/f".
bool TakeArgument(const std::vector<std::string>& args, size_t* i, std::string* out, std::string* error) {
  // A switch that is the last argument has no value, e.g. ["add", "K", "/v"] fails with "/v needs
  // a value".
  if (*i + 1 >= args.size()) {
    *error = args[*i] + " needs a value";
    return false;
  }
  *out = args[++*i];
  return true;
}

bool ParseSwitch(const std::vector<std::string>& args, size_t* i, RegCommand* command, std::string* error) {
  // Matching is case-insensitive. When a switch repeats, the later one wins; /ve after /v X clears
  // the name again.
  std::string name = ToLowerAscii(args[*i]);
  if (name == "/f") {
    command->force = true;
  } else if (name == "/s") {
    command->recursive = true;
  } else if (name == "/ve") {
    command->hasValueName = true;
    command->valueName.clear();
  } else if (name == "/v") {
    command->hasValueName = true;
    return TakeArgument(args, i, &command->valueName, error);
  } else if (name == "/t") {
    if (!TakeArgument(args, i, &command->typeName, error)) return false;
    // Normalises the type to upper case, so "reg_dword" becomes "REG_DWORD" and matches
    // EncodeData's names.
    command->typeName = ToLowerAscii(command->typeName);
    for (char& c : command->typeName) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  } else if (name == "/d") {
    command->hasData = true;
    return TakeArgument(args, i, &command->data, error);
  }
  // Only tokens that IsSwitch accepted arrive here, so every name matched above ends in true
  // unless its value is missing.
  return true;
}

// Absolute paths begin with a slash too, so only reg's own switches count.
bool IsSwitch(const std::string& arg) {
  // Lowercasing lets "/VE" or "/F" count as switches, while "/var/x" stays an operand.
  std::string name = ToLowerAscii(arg);
  return name == "/f" || name == "/s" || name == "/ve" || name == "/v" || name == "/t" || name == "/d";
}

}  // namespace

bool ParseRegCommand(const std::vector<std::string>& args, RegCommand* command, std::string* error) {
  if (args.empty()) {
    *error = "no operation given";
    return false;
  }
  // The verb is lowercased, so "QUERY" and "query" both reach the same operation.
  command->verb = ToLowerAscii(args[0]);
  for (size_t i = 1; i < args.size(); ++i) {
    if (IsSwitch(args[i])) {
      if (!ParseSwitch(args, &i, command, error)) return false;
    } else {
      // Operands keep their order: the key for most verbs, the .reg file for import, and the key
      // then the file for export.
      command->operands.push_back(args[i]);
    }
  }
  bool needsKey = command->verb == "query" || command->verb == "add" || command->verb == "delete" ||
                  command->verb == "export";
  // Import and any unknown verb leave here without a key check; an unknown verb is refused in
  // RunRegCommand.
  if (!needsKey) return true;
  if (command->operands.empty()) {
    *error = "no key given";
    return false;
  }
  // The key as typed is kept, so messages show what the user wrote rather than the parsed hive and
  // path.
  command->keyText = command->operands[0];
  if (!ParseRootedKey(command->keyText, &command->hive, &command->keyPath)) {
    *error = "invalid key name " + command->keyText + " (roots: HKLM, HKCU, HKCR or their long names)";
    return false;
  }
  return true;
}
