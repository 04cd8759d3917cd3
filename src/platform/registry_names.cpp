/*
 * Converts between hive names and Hive. ParseHiveName accepts the long or the short form in any
 * letter case, so "hklm" gives kLocalMachine. HiveName always returns the long form, so parsing
 * and naming again yields the long form.
 */
#include "common/strings.h"
#include "platform/registry.h"

namespace platform {

bool ParseHiveName(const std::string& name, Hive* hive) {
  struct Alias {
    const char* longName;
    const char* shortName;
    Hive hive;
  };
  static const Alias aliases[] = {{"HKEY_LOCAL_MACHINE", "HKLM", Hive::kLocalMachine},
                                  {"HKEY_CURRENT_USER", "HKCU", Hive::kCurrentUser},
                                  {"HKEY_CLASSES_ROOT", "HKCR", Hive::kClassesRoot}};
  for (const Alias& alias : aliases) {
    if (EqualsNoCase(name, alias.longName) || EqualsNoCase(name, alias.shortName)) {
      *hive = alias.hive;
      return true;
    }
  }
  return false;
}

const char* HiveName(Hive hive) {
  switch (hive) {
    case Hive::kLocalMachine: return "HKEY_LOCAL_MACHINE";
    case Hive::kCurrentUser: return "HKEY_CURRENT_USER";
    case Hive::kClassesRoot: return "HKEY_CLASSES_ROOT";
  }
  // This is reached only for a value outside the three enumerators.
  return "";
}

}  // namespace platform
