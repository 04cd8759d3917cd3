// The .reg text parser: any text is parsed or refused with a line number, and
// what a parsed text makes of a hive is written as text that reads back to
// the same hive.
#include "fuzz_check.h"
#include "platform/posix/registry/hive_data.h"

using namespace platform;
using namespace platform::hive;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<Section> sections;
  std::string error;
  if (!ParseRegText(InputText(data, size), "input.reg", &sections, &error)) {
    FUZZ_CHECK(error.rfind("input.reg, line ", 0) == 0);
    return 0;
  }
  for (Hive hive : {Hive::kLocalMachine, Hive::kCurrentUser, Hive::kClassesRoot}) {
    Data hiveData;
    ApplySections(sections, hive, &hiveData);
    std::string written = FormatRegText(hiveData, hive, "");
    std::vector<Section> reread;
    FUZZ_CHECK(ParseRegText(written, "hive.reg", &reread, &error));
    Data again;
    ApplySections(reread, hive, &again);
    FUZZ_CHECK(again.Snapshot("", true) == hiveData.Snapshot("", true));
    FUZZ_CHECK(FormatRegText(again, hive, "") == written);
  }
  return 0;
}
