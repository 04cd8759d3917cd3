/*
 * Imports .reg text into the hive files and exports a key with its subtree as REGEDIT4 text.
 * Import parses all the text before writing anything, so a syntax error leaves every hive
 * untouched; each hive named by at least one section is then changed in its own ModifyHive call.
 * Both functions store their result as the last error code.
 */
#include "platform/errors.h"
#include "platform/posix/registry/hive_store.h"
#include "platform/registry.h"

namespace platform {

long RegImportText(const std::string& text, const std::string& fileName) {
  std::vector<hive::Section> sections;
  std::string error;
  if (!hive::ParseRegText(text, fileName, &sections, &error)) {
    hive::SetRegistryError(error);
    SetLastErrorCode(kErrRegistryCorrupt);
    return kErrRegistryCorrupt;
  }
  // Hives are written one after another, so a failure on a later hive returns with the earlier
  // ones already changed.
  for (Hive target : {Hive::kLocalMachine, Hive::kCurrentUser, Hive::kClassesRoot}) {
    bool touched = false;
    for (const hive::Section& section : sections) touched = touched || section.hive == target;
    if (!touched) continue;
    long result = hive::ModifyHive(RegistryRoot(), target, [&](hive::Data& data, bool* changed) {
      hive::ApplySections(sections, target, &data);
      *changed = true;
      return kErrSuccess;
    });
    if (result != kErrSuccess) {
      SetLastErrorCode(result);
      return result;
    }
  }
  SetLastErrorCode(kErrSuccess);
  return kErrSuccess;
}

long RegExportText(Hive hive, const std::string& path, std::string* text) {
  std::shared_ptr<const hive::Data> data;
  long result = hive::ReadHive(RegistryRoot(), hive, &data);
  if (result == kErrSuccess && !data->Find(path)) result = kErrFileNotFound;
  if (result == kErrSuccess) *text = hive::FormatRegText(*data, hive, path);
  SetLastErrorCode(result);
  return result;
}

}  // namespace platform
