// Importing a .reg file into a registry on disk: a refused text leaves the
// hives alone; an accepted one can be exported and imported again.
#include <unistd.h>

#include <cstdlib>

#include "fuzz_check.h"
#include "platform/errors.h"
#include "platform/file.h"
#include "platform/registry.h"

using namespace platform;

namespace {

std::string MakeRegistryRoot() {
  // A file system without write-back (TMPDIR=/dev/shm) keeps the fsync of
  // every atomic write from setting the pace.
  const char* tmp = std::getenv("TMPDIR");
  std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/trellane-reg-fuzz-XXXXXX";
  FUZZ_CHECK(mkdtemp(pattern.data()) != nullptr);
  setenv("TRELLANE_REGISTRY_DIR", pattern.c_str(), 1);
  return pattern;
}

std::string HiveText(const std::string& root) {
  std::string text;
  ReadWholeFile(root + "/HKEY_LOCAL_MACHINE.reg", &text);
  return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string root = MakeRegistryRoot();
  RegDeleteTree(Hive::kLocalMachine, "");
  RegistryKey seed;
  FUZZ_CHECK(seed.Create(Hive::kLocalMachine, "SOFTWARE\\Seed") == kErrSuccess);
  FUZZ_CHECK(seed.SetString("kept", "yes") == kErrSuccess);
  const std::string before = HiveText(root);

  if (RegImportText(InputText(data, size), "input.reg") != kErrSuccess) {
    FUZZ_CHECK(HiveText(root) == before);
    return 0;
  }
  std::string exported;
  FUZZ_CHECK(RegExportText(Hive::kLocalMachine, "", &exported) == kErrSuccess);
  FUZZ_CHECK(RegDeleteTree(Hive::kLocalMachine, "") == kErrSuccess);
  FUZZ_CHECK(RegImportText(exported, "exported.reg") == kErrSuccess);
  std::string again;
  FUZZ_CHECK(RegExportText(Hive::kLocalMachine, "", &again) == kErrSuccess);
  FUZZ_CHECK(again == exported);
  return 0;
}
