// The .reg text form (REGEDIT4) of registry keys: the hive files themselves
// and the files the reg tool imports and exports.
#include <cctype>
#include <cstdio>
#include <cstring>
#include <sstream>

#include "common/strformat.h"
#include "common/strings.h"
#include "platform/posix/registry/hive_data.h"

namespace platform::hive {

namespace {

// Turns one logical line at a time into Section data; every Parse method returns false once Fail
// has written the file name, line number and reason to *error, so parsing stops at the first
// error.
class Parser {
 public:
  Parser(const std::string& fileName, std::string* error) : fileName_(fileName), error_(error) {}

  // Always returns false, so callers can write return Fail(...).
  bool Fail(int line, const std::string& what) {
    *error_ = StrFormat("%s, line %d: %s", fileName_.c_str(), line, what.c_str());
    return false;
  }

  // Expects text[*at] to be the opening quote and leaves *at just past the closing one. A
  // backslash takes the next byte literally, the inverse of QuoteText: the quoted text a\"b yields
  // a"b. Running off the end without a closing quote fails.
  bool ParseQuoted(const std::string& text, size_t* at, std::string* out, int line) {
    out->clear();
    for (size_t i = *at + 1; i < text.size(); ++i) {
      char c = text[i];
      if (c == '\\' && i + 1 < text.size()) {
        out->push_back(text[++i]);
      } else if (c == '"') {
        *at = i + 1;
        return true;
      } else {
        out->push_back(c);
      }
    }
    return Fail(line, "a quoted text is not closed");
  }

  // Commas, spaces and tabs separate bytes and each run of one or two hex digits becomes a byte,
  // so "0a,ff" gives 0x0a 0xff and "a, b" gives 0x0a 0x0b; repeated separators add nothing since
  // AddByte ignores an empty run, and empty text gives empty data.
  bool ParseHexBytes(const std::string& text, std::string* out, int line) {
    out->clear();
    std::string digits;
    for (char c : text) {
      if (c == ',' || c == ' ' || c == '\t') {
        if (!AddByte(&digits, out, line)) return false;
      } else if (std::isxdigit(static_cast<unsigned char>(c))) {
        digits.push_back(c);
      } else {
        return Fail(line, StrFormat("'%c' is not a hexadecimal digit", c));
      }
    }
    return AddByte(&digits, out, line);
  }

  // A lone "-" marks the value for deletion and leaves value untouched.
  bool ParseData(const std::string& text, RegValue* value, bool* isDelete, int line) {
    *isDelete = false;
    if (text == "-") {
      *isDelete = true;
      return true;
    }
    if (!text.empty() && text[0] == '"') {
      size_t at = 0;
      value->type = kRegSz;
      if (!ParseQuoted(text, &at, &value->data, line)) return false;
      if (at != text.size()) return Fail(line, "unexpected text after a quoted value");
      return true;
    }
    // rfind(prefix, 0) only tests for a prefix. The digits are checked first because stoul alone
    // would accept leading spaces, a sign or 0x; at most eight hex digits always fit 32 bits, so
    // dword:ffffffff gives 4294967295.
    if (text.rfind("dword:", 0) == 0) {
      std::string digits = text.substr(6);
      if (digits.empty() || digits.size() > 8 ||
          digits.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos) {
        return Fail(line, "a dword needs one to eight hexadecimal digits");
      }
      uint32_t number = static_cast<uint32_t>(std::stoul(digits, nullptr, 16));
      value->type = kRegDword;
      // The four bytes are copied in host byte order, the order FormatValue reads them back in.
      value->data.assign(reinterpret_cast<const char*>(&number), 4);
      return true;
    }
    if (text.rfind("hex:", 0) == 0) {
      value->type = kRegBinary;
      return ParseHexBytes(text.substr(4), &value->data, line);
    }
    if (text.rfind("hex(", 0) == 0) {
      // For hex(7):61,00 the type is 7 and the data the bytes 0x61 0x00.
      size_t close = text.find("):");
      if (close == std::string::npos) return Fail(line, "hex( needs a type and \"):\"");
      std::string type = text.substr(4, close - 4);
      if (type.empty() || type.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos) {
        return Fail(line, "hex( needs a hexadecimal type");
      }
      // Types are 32 bits; a longer number cannot name one and is not cut down to one.
      if (type.size() > 8) return Fail(line, "hex( needs a type of at most eight hexadecimal digits");
      value->type = static_cast<uint32_t>(std::stoul(type, nullptr, 16));
      return ParseHexBytes(text.substr(close + 2), &value->data, line);
    }
    return Fail(line, "a value must be a quoted text, dword:, hex: or hex(n):");
  }

  // text is never empty here, since ParseRegText passes only lines starting with a quote or '@';
  // '@' is the default value, so the name stays empty.
  bool ParseValueLine(const std::string& text, Section* section, int line) {
    Section::Entry entry;
    size_t at = 0;
    if (text[0] == '@') {
      at = 1;
    } else if (!ParseQuoted(text, &at, &entry.value.name, line)) {
      return false;
    }
    // The name must be followed at once by '=', so a space before it is refused.
    if (at >= text.size() || text[at] != '=') return Fail(line, "a value name must be followed by '='");
    if (!ParseData(text.substr(at + 1), &entry.value, &entry.deleteValue, line)) return false;
    section->entries.push_back(entry);
    return true;
  }

  // Called only for lines starting with '['. For [ROOT\A\B] the root is the text before the first
  // backslash and A\B is normalised into path; a leading '-' marks deletion of the whole tree, and
  // [ROOT] alone gives an empty path, the hive's root.
  bool ParseKeyLine(const std::string& text, Section* section, int line) {
    if (text.back() != ']') return Fail(line, "a key line must end with ']'");
    std::string inner = text.substr(1, text.size() - 2);
    if (!inner.empty() && inner[0] == '-') {
      section->deleteKey = true;
      inner = inner.substr(1);
    }
    std::string root = inner.substr(0, inner.find('\\'));
    if (!ParseHiveName(root, &section->hive)) return Fail(line, "unknown root key \"" + root + "\"");
    // inner is longer than root only when a backslash follows the root, so the path starts one
    // past it.
    section->path = inner.size() > root.size() ? NormalizeKeyPath(inner.substr(root.size() + 1)) : "";
    std::string limitError = KeyPathLimitError(section->path);
    if (!limitError.empty()) return Fail(line, limitError);
    return true;
  }

 private:
  // Called at each separator and at the end; more than two digits fail rather than being cut to a
  // byte, so "123" is an error and not 0x23.
  bool AddByte(std::string* digits, std::string* out, int line) {
    if (digits->empty()) return true;
    if (digits->size() > 2) return Fail(line, "a byte has more than two hexadecimal digits");
    out->push_back(static_cast<char>(std::stoul(*digits, nullptr, 16)));
    digits->clear();
    return true;
  }

  std::string fileName_;
  std::string* error_;
};

// Joins continued lines (a trailing backslash outside quotes) and drops the
// line breaks; remembers each logical line's first physical line number.
std::vector<std::pair<int, std::string>> LogicalLines(const std::string& text) {
  std::vector<std::pair<int, std::string>> lines;
  std::istringstream in(text);
  std::string physical;
  int number = 0;
  bool continuing = false;
  // getline drops the line feed and a trailing carriage return is dropped below, so CRLF text
  // reads like LF text; leading blanks are trimmed, so the two-space indent HexList puts on
  // continuation lines joins without gaps.
  while (std::getline(in, physical)) {
    ++number;
    if (!physical.empty() && physical.back() == '\r') physical.pop_back();
    std::string trimmed = physical;
    size_t first = trimmed.find_first_not_of(" \t");
    trimmed = first == std::string::npos ? "" : trimmed.substr(first);
    if (continuing) {
      lines.back().second += trimmed;
    } else {
      lines.emplace_back(number, trimmed);
    }
    std::string& current = lines.back().second;
    // Only hexadecimal lists continue on the next line. A continued line is
    // one already, and only a line's first part is searched for "=hex", so a
    // long list is read in one pass.
    bool hexList = continuing || trimmed.find("=hex") != std::string::npos;
    continuing = !current.empty() && current.back() == '\\' && hexList;
    if (continuing) current.pop_back();
  }
  return lines;
}

// Escapes only backslash and quote; every other byte passes through, which is why FormatValue
// quotes string data only when IsPlainText holds, as a line feed would split the line.
std::string QuoteText(const std::string& text) {
  std::string quoted = "\"";
  for (char c : text) {
    if (c == '\\' || c == '"') quoted.push_back('\\');
    quoted.push_back(c);
  }
  return quoted + "\"";
}

// Any control byte, a terminating NUL included, sends a kRegSz value to the hex form instead.
bool IsPlainText(const std::string& data) {
  for (unsigned char c : data) {
    if (c < 0x20 || c == 0x7f) return false;
  }
  return true;
}

// Before a byte would take the line past 76 characters the line ends with a backslash and the next
// starts with two spaces, which LogicalLines joins back; the comma travels with its byte, so each
// break follows a comma.
std::string HexList(const std::string& prefix, const std::string& data) {
  std::string text = prefix;
  size_t lineLength = text.size();
  for (size_t i = 0; i < data.size(); ++i) {
    std::string byte = StrFormat("%02x", static_cast<unsigned char>(data[i]));
    if (i + 1 < data.size()) byte += ",";
    if (lineLength + byte.size() > 76) {
      text += "\\\n  ";
      lineLength = 2;
    }
    text += byte;
    lineLength += byte.size();
  }
  return text;
}

std::string FormatValue(const RegValue& value) {
  // An empty name is the default value and is written as @, as ParseValueLine reads it.
  std::string name = value.name.empty() ? "@" : QuoteText(value.name);
  if (value.type == kRegSz && IsPlainText(value.data)) return name + "=" + QuoteText(value.data);
  // A dword whose data is not exactly four bytes falls through to the hex(n) form, so no bytes are
  // lost.
  if (value.type == kRegDword && value.data.size() == 4) {
    uint32_t number = 0;
    std::memcpy(&number, value.data.data(), 4);
    return name + "=" + StrFormat("dword:%08x", number);
  }
  if (value.type == kRegBinary) return HexList(name + "=hex:", value.data);
  // Every other type, kRegSz with control bytes included, is written as hex(type) with the type in
  // lower-case hex, which ParseData reads back to the same type and bytes.
  return HexList(name + StrFormat("=hex(%x):", value.type), value.data);
}

}  // namespace

bool ParseRegText(const std::string& text, const std::string& fileName, std::vector<Section>* sections,
                  std::string* error) {
  Parser parser(fileName, error);
  // Leading blank lines are skipped and the first non-blank line must be one of the two headers;
  // after it blank lines and lines starting with ';' are ignored, each [key] line opens a new
  // Section, and value lines attach to the most recent one.
  auto lines = LogicalLines(text);
  size_t i = 0;
  while (i < lines.size() && lines[i].second.empty()) ++i;
  if (i == lines.size()) return parser.Fail(1, "the file is empty; it must begin with REGEDIT4");
  if (lines[i].second != "REGEDIT4" && lines[i].second != "Windows Registry Editor Version 5.00") {
    return parser.Fail(lines[i].first, "the file must begin with REGEDIT4");
  }
  for (++i; i < lines.size(); ++i) {
    const auto& [number, line] = lines[i];
    if (line.empty() || line[0] == ';') continue;
    if (line[0] == '[') {
      // Several blocks may name the same key; they stay separate sections and ApplySections
      // applies them in order.
      sections->emplace_back();
      if (!parser.ParseKeyLine(line, &sections->back(), number)) return false;
      continue;
    }
    if (line[0] != '"' && line[0] != '@') return parser.Fail(number, "expected a [key] or a \"value\"=data line");
    if (sections->empty()) return parser.Fail(number, "a value comes before any [key] line");
    if (sections->back().deleteKey) return parser.Fail(number, "a deleted key cannot have values");
    if (!parser.ParseValueLine(line, &sections->back(), number)) return false;
  }
  return true;
}

// Sections apply in order, so [-KEY] followed by [KEY] leaves a fresh empty key while the reverse
// deletes it. A plain section creates its key and missing parents even with no entries; deleting
// an absent value is ignored, and setting a same-named value replaces its type and data in place,
// keeping the value order.
void ApplySections(const std::vector<Section>& sections, Hive hive, Data* data) {
  for (const Section& section : sections) {
    if (section.hive != hive) continue;
    if (section.deleteKey) {
      data->DeleteTree(section.path);
      continue;
    }
    Key& key = data->Create(section.path);
    for (const Section::Entry& entry : section.entries) {
      RegValue* existing = key.FindValue(entry.value.name);
      if (entry.deleteValue) {
        // existing points into key.values, so subtracting data() gives its index.
        if (existing) key.values.erase(key.values.begin() + (existing - key.values.data()));
      } else if (existing) {
        existing->type = entry.value.type;
        existing->data = entry.value.data;
      } else {
        key.values.push_back(entry.value);
      }
    }
  }
}

// An empty path starts at the hive root; a path not found yields only the header, which
// RegExportText avoids by checking first. topPath comes back as the keys were created, so exported
// names keep their case.
std::string FormatRegText(const Data& data, Hive hive, const std::string& path) {
  std::string text = "REGEDIT4\n";
  std::string topPath;
  const Key* top = data.Find(path, &topPath);
  if (!top) return text;
  std::string hiveName = HiveName(hive);
  // A key line creates its parents too, so a key without values is written
  // only where nothing below it names it: the text stays in proportion to
  // the hive, where writing every level of a deep key would repeat its path
  // once per level.
  WalkTree(*top, topPath, [&](const Key& key, const std::string& keyPath, size_t depth) {
    // A key is written when it has values, has no subkeys, or is a non-root export top. With a
    // value only in ROOT\A\B, A is skipped because B's line recreates it, while an empty leaf C is
    // written so it survives; the hive root is written only when it has values.
    bool named = !key.values.empty() || key.subKeys.empty() || (depth == 0 && !keyPath.empty());
    if (!named || (keyPath.empty() && key.values.empty())) return;
    text += "\n[" + hiveName + (keyPath.empty() ? "" : "\\" + keyPath) + "]\n";
    for (const RegValue& value : key.values) text += FormatValue(value) + "\n";
  });
  return text;
}

}  // namespace platform::hive
