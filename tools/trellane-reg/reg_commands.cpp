/*
 * Carries out a parsed RegCommand. RunRegCommand picks one helper by verb, and each helper calls
 * the platform registry and file functions. Any non-success code is turned into text by Describe
 * and printed by Fail as an "ERROR:" line with exit 1. Success text goes to out with exit 0. Query
 * walks subkeys with its own stack instead of recursion, and add checks its data before it touches
 * the registry.
 */
#include "reg_commands.h"

#include <algorithm>
#include <cstring>
#include <ostream>

#include "common/strformat.h"
#include "platform/errors.h"
#include "platform/file.h"

using platform::Hive;
using platform::RegistryKey;
using platform::RegValue;

namespace {

constexpr int kExitOk = 0;
constexpr int kExitFailed = 1;

int Fail(std::ostream& err, const std::string& message) {
  err << "ERROR: " << message << "\n";
  return kExitFailed;
}

std::string Describe(long code) {
  // The detail is read first, but it is used only for the corrupt and I/O-failed codes, and only
  // when it is non-empty; every other code uses the generic message.
  std::string detail = platform::LastRegistryError();
  if (code == platform::kErrFileNotFound) return "The system was unable to find the specified registry key or value.";
  if (!detail.empty() && (code == platform::kErrRegistryCorrupt || code == platform::kErrRegistryIoFailed)) {
    return detail;
  }
  return platform::ErrorMessage(code);
}

// A type without a name is shown by its number, e.g. 0x20 prints "REG_0x20".
std::string TypeName(uint32_t type) {
  switch (type) {
    case platform::kRegSz: return "REG_SZ";
    case platform::kRegExpandSz: return "REG_EXPAND_SZ";
    case platform::kRegBinary: return "REG_BINARY";
    case platform::kRegDword: return "REG_DWORD";
    case platform::kRegMultiSz: return "REG_MULTI_SZ";
    default: return StrFormat("REG_0x%x", type);
  }
}

std::string DataText(const RegValue& value) {
  // A DWORD is shown as a number only when it holds exactly 4 bytes, read in host order (255
  // prints "0xff"); any other length falls through to the hex dump.
  if (value.type == platform::kRegDword && value.data.size() == 4) {
    uint32_t number = 0;
    std::memcpy(&number, value.data.data(), 4);
    return StrFormat("0x%x", number);
  }
  if (value.type == platform::kRegSz || value.type == platform::kRegExpandSz) {
    // Going through c_str cuts the text at the first NUL, so a stored terminator is not printed.
    return std::string(value.data.c_str());
  }
  std::string hex;
  // Multi-string, binary and other types print as uppercase hex pairs, e.g. bytes 0x01 0xAB give
  // "01AB".
  for (unsigned char byte : value.data) hex += StrFormat("%02X", byte);
  return hex;
}

void PrintValue(const RegValue& value, std::ostream& out) {
  // An empty name is the key's default value and prints as "(Default)"; the columns are separated
  // by four spaces.
  out << "    " << (value.name.empty() ? "(Default)" : value.name) << "    " << TypeName(value.type) << "    "
      << DataText(value) << "\n";
}

// Prints one key; with /s, adds its subkeys' paths to *pending to print next.
int QueryOneKey(Hive hive, const std::string& path, const RegCommand& command, std::vector<std::string>* pending,
                std::ostream& out, std::ostream& err) {
  RegistryKey key;
  long result = key.Open(hive, path, platform::RegAccess::kRead);
  if (result != platform::kErrSuccess) return Fail(err, Describe(result));
  // The heading uses the path that the opened key reports, not the text the user typed.
  std::string shown = std::string(platform::HiveName(hive)) + (key.path().empty() ? "" : "\\" + key.path());
  // With /v or /ve only that one value is printed, and subkeys are neither listed nor queued even
  // with /s.
  if (command.hasValueName) {
    RegValue value;
    result = key.QueryValue(command.valueName, &value);
    if (result != platform::kErrSuccess) return Fail(err, Describe(result));
    out << "\n" << shown << "\n";
    PrintValue(value, out);
    return kExitOk;
  }
  std::vector<RegValue> values;
  std::vector<std::string> subKeys;
  // Values and subkeys are both read before anything is printed, so a failure in either prints
  // nothing for this key.
  if ((result = key.EnumValues(&values)) != platform::kErrSuccess ||
      (result = key.EnumSubKeys(&subKeys)) != platform::kErrSuccess) {
    return Fail(err, Describe(result));
  }
  out << "\n" << shown << "\n";
  for (const RegValue& value : values) PrintValue(value, out);
  // Subkeys are joined to the parent path; at the hive root (empty path) the name stands alone.
  for (const std::string& sub : subKeys) {
    std::string subPath = key.path().empty() ? sub : key.path() + "\\" + sub;
    if (command.recursive) {
      pending->push_back(subPath);
    } else {
      out << "\n" << platform::HiveName(hive) << "\\" << subPath << "\n";
    }
  }
  return kExitOk;
}

// Keeps its own list of keys still to print, since a key may be hundreds of
// levels deep.
int QueryKey(Hive hive, const std::string& path, const RegCommand& command, std::ostream& out, std::ostream& err) {
  std::vector<std::string> pending{path};
  while (!pending.empty()) {
    std::string next = std::move(pending.back());
    pending.pop_back();
    // Remembers where this key's subkeys will start, so that only they are reversed below.
    size_t below = pending.size();
    // The walk stops at the first key that fails, with exit 1; whatever was already printed stays
    // on out.
    if (QueryOneKey(hive, next, command, &pending, out, err) != kExitOk) return kExitFailed;
    // The first subkey is printed next.
    std::reverse(pending.begin() + static_cast<std::ptrdiff_t>(below), pending.end());
  }
  return kExitOk;
}

// Turns /d into the bytes and type for SetValue; without /d the data is "", which REG_SZ takes as
// an empty string and REG_DWORD refuses.
bool EncodeData(const RegCommand& command, uint32_t* type, std::string* bytes, std::string* error) {
  const std::string& t = command.typeName;
  if (t == "REG_SZ" || t == "REG_EXPAND_SZ") {
    *type = t == "REG_SZ" ? platform::kRegSz : platform::kRegExpandSz;
    *bytes = command.data;
    return true;
  }
  if (t == "REG_DWORD") {
    char* end = nullptr;
    // Base 0 accepts decimal, 0x hex and leading-0 octal: "16" and "0x10" both give 16, while
    // "010" gives 8.
    unsigned long long number = std::strtoull(command.data.c_str(), &end, 0);
    // The empty check is needed because strtoull on "" leaves end at the terminator and returns 0.
    // A value like "4294967296" is above the limit, and "-1" wraps to the largest value, so both
    // are refused.
    if (command.data.empty() || *end != '\0' || number > 0xFFFFFFFFull) {
      *error = "invalid REG_DWORD data \"" + command.data + "\": give a number from 0 to 4294967295 or 0x0 to 0xffffffff";
      return false;
    }
    uint32_t value = static_cast<uint32_t>(number);
    *type = platform::kRegDword;
    // Stores the number in host byte order, the same order DataText reads it back in.
    bytes->assign(reinterpret_cast<const char*>(&value), 4);
    return true;
  }
  if (t == "REG_BINARY") {
    // Needs an even count of hex digits: "01ab" becomes bytes 0x01 0xAB, "abc" is refused, and ""
    // gives zero bytes.
    if (command.data.size() % 2 || command.data.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos) {
      *error = "invalid REG_BINARY data \"" + command.data + "\": give an even number of hexadecimal digits";
      return false;
    }
    *type = platform::kRegBinary;
    bytes->clear();
    for (size_t i = 0; i < command.data.size(); i += 2) {
      bytes->push_back(static_cast<char>(std::stoul(command.data.substr(i, 2), nullptr, 16)));
    }
    return true;
  }
  *error = "unsupported type " + command.typeName + " (REG_SZ, REG_EXPAND_SZ, REG_DWORD, REG_BINARY)";
  return false;
}

int Add(const RegCommand& command, std::ostream& out, std::ostream& err) {
  uint32_t type = 0;
  std::string bytes, error;
  // The data is checked before the key is created, so bad data leaves the registry untouched.
  // Without /v or /ve, add only creates the key.
  if (command.hasValueName && !EncodeData(command, &type, &bytes, &error)) return Fail(err, error);
  RegistryKey key;
  long result = key.Create(command.hive, command.keyPath);
  if (result != platform::kErrSuccess) return Fail(err, Describe(result));
  if (command.hasValueName) {
    RegValue existing;
    // Any QueryValue failure counts as "no such value", so the write goes ahead; with /f the check
    // is skipped.
    if (!command.force && key.QueryValue(command.valueName, &existing) == platform::kErrSuccess) {
      return Fail(err, "the value " + command.valueName + " exists; add /f to overwrite it");
    }
    result = key.SetValue(command.valueName, type, bytes.data(), static_cast<uint32_t>(bytes.size()));
    if (result != platform::kErrSuccess) return Fail(err, Describe(result));
  }
  out << "The operation completed successfully.\n";
  return kExitOk;
}

int Delete(const RegCommand& command, std::ostream& out, std::ostream& err) {
  // Delete never asks; without /f it refuses outright.
  if (!command.force) return Fail(err, "deleting needs /f");
  long result;
  if (command.hasValueName) {
    RegistryKey key;
    // Deleting a value opens the key with set-value access and removes only that value. An open
    // failure is reported with its own code, and the key itself stays.
    result = key.Open(command.hive, command.keyPath, platform::RegAccess::kSetValue);
    if (result == platform::kErrSuccess) result = key.DeleteValue(command.valueName);
  } else {
    // Without /v or /ve the key and everything below it go.
    result = platform::RegDeleteTree(command.hive, command.keyPath);
  }
  if (result != platform::kErrSuccess) return Fail(err, Describe(result));
  out << "The operation completed successfully.\n";
  return kExitOk;
}

int Import(const RegCommand& command, std::ostream& out, std::ostream& err) {
  // The single operand is the file; import has no key operand.
  if (command.operands.size() != 1) return Fail(err, "import needs one .reg file");
  std::string text;
  if (!platform::ReadWholeFile(command.operands[0], &text)) {
    return Fail(err, command.operands[0] + ": " + platform::ErrorMessage(platform::LastErrorCode()));
  }
  // The file name is passed along with its text.
  long result = platform::RegImportText(text, command.operands[0]);
  if (result != platform::kErrSuccess) return Fail(err, Describe(result));
  out << "The operation completed successfully.\n";
  return kExitOk;
}

int Export(const RegCommand& command, std::ostream& out, std::ostream& err) {
  // Operand 0 is the key, already parsed into hive and keyPath, and operand 1 is the target file.
  if (command.operands.size() != 2) return Fail(err, "export needs a key and a .reg file");
  std::string text;
  long result = platform::RegExportText(command.hive, command.keyPath, &text);
  if (result != platform::kErrSuccess) return Fail(err, Describe(result));
  // The file is written only after the export text was built, so a registry error leaves any
  // existing file as it was.
  if (!platform::WriteFileAtomically(command.operands[1], text)) {
    return Fail(err, command.operands[1] + ": " + platform::ErrorMessage(platform::LastErrorCode()));
  }
  out << "The operation completed successfully.\n";
  return kExitOk;
}

}  // namespace

int RunRegCommand(const RegCommand& command, std::ostream& out, std::ostream& err) {
  // The verb was lowercased by the parser, so these compare exactly.
  if (command.verb == "query") return QueryKey(command.hive, command.keyPath, command, out, err);
  if (command.verb == "add") return Add(command, out, err);
  if (command.verb == "delete") return Delete(command, out, err);
  if (command.verb == "import") return Import(command, out, err);
  if (command.verb == "export") return Export(command, out, err);
  return Fail(err, "unknown operation " + command.verb + " (query, add, delete, import, export)");
}
