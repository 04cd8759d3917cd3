// Version texts: scanning never fails, and "is newer" orders any three
// versions as a strict total order (irreflexive, asymmetric, transitive, and
// two versions are either ordered or equal part for part).
#include "fuzz_check.h"
#include "update/version_number.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<std::string> lines = InputLines(data, size);
  lines.resize(3);
  VersionNumber v[3];
  for (int i = 0; i < 3; ++i) v[i] = ScanVersionText(lines[static_cast<size_t>(i)]);
  for (int a = 0; a < 3; ++a) {
    FUZZ_CHECK(!IsNewerVersion(v[a], v[a]));
    for (int b = 0; b < 3; ++b) {
      bool ab = IsNewerVersion(v[a], v[b]), ba = IsNewerVersion(v[b], v[a]);
      FUZZ_CHECK(!(ab && ba));
      FUZZ_CHECK(ab || ba || v[a] == v[b]);
      for (int c = 0; c < 3; ++c) {
        if (ab && IsNewerVersion(v[b], v[c])) FUZZ_CHECK(IsNewerVersion(v[a], v[c]));
      }
    }
  }
  return 0;
}
