// The registry's limits on what a .reg text and a key path may hold, and the
// cost of deep keys: damaged input is refused by file and line, and a hive
// grows with what it holds.
#include <gtest/gtest.h>

#include "platform/errors.h"
#include "platform/file.h"
#include "platform/registry.h"
#include "registry_sandbox.h"
#include "temp_dir.h"

using namespace platform;

namespace {

// "k\k\...\k", levels deep.
std::string DeepPath(size_t levels, const std::string& name = "k") {
  // Starts from one name and appends a backslash and the name once per extra level, so DeepPath(3)
  // gives "k\k\k". Asking for zero or one level still gives the single name, because the loop does
  // not run.
  std::string path = name;
  for (size_t i = 1; i < levels; ++i) path += "\\" + name;
  return path;
}

}  // namespace

// Each case puts a damaged line after a well-formed key and value. The import must fail as a
// whole: the error names file and line, and no hive file appears.
TEST(RegistryLimits, DamagedLinesAreRefusedByFileAndLineAndNothingIsApplied) {
  RegistrySandbox sandbox;
  struct Case {
    std::string line, message;
  } cases[] = {
      {"@=hex(10000000000000000):", "at most eight hexadecimal digits"},
      {"@=hex(100000002):41,00", "at most eight hexadecimal digits"},
      {"[HKLM\\" + DeepPath(513) + "]", "513 levels; at most 512"},
      {"[HKLM\\" + DeepPath(100000) + "]", "100000 levels; at most 512"},
      {"[HKLM\\a\\" + std::string(256, 'n') + "]", "256 characters; at most 255"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    std::string text = "REGEDIT4\n[HKLM\\Before]\n\"kept\"=\"no\"\n" + c.line + "\n";
    EXPECT_EQ(RegImportText(text, "input.reg"), kErrRegistryCorrupt);
    EXPECT_NE(LastRegistryError().find("input.reg, line 4: "), std::string::npos) << LastRegistryError();
    EXPECT_NE(LastRegistryError().find(c.message), std::string::npos) << LastRegistryError();
  }
  EXPECT_FALSE(FileExists(sandbox.root() + "/HKEY_LOCAL_MACHINE.reg"));
}

TEST(RegistryLimits, AHiveHoldingAnOverLongTypeIsDamaged) {
  RegistrySandbox sandbox;
  WriteFileText(sandbox.root() + "/HKEY_LOCAL_MACHINE.reg", "REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\A]\n@=hex(10000000000000000):\n");
  RegistryKey key;
  EXPECT_EQ(key.Open(Hive::kLocalMachine, "A", RegAccess::kRead), kErrRegistryCorrupt);
  EXPECT_NE(LastRegistryError().find("HKEY_LOCAL_MACHINE.reg, line 4"), std::string::npos) << LastRegistryError();
}

TEST(RegistryLimits, CreateRefusesPathsBeyondTheLimits) {
  RegistrySandbox sandbox;
  RegistryKey key;
  // 513 levels is one past the limit, and a 256-character name is one past 255. Both are refused
  // before anything is stored: the key stays closed and no hive file is created.
  EXPECT_EQ(key.Create(Hive::kLocalMachine, DeepPath(513)), kErrInvalidParameter);
  EXPECT_NE(LastRegistryError().find("at most 512"), std::string::npos) << LastRegistryError();
  EXPECT_EQ(key.Create(Hive::kLocalMachine, "a\\" + std::string(256, 'n')), kErrInvalidParameter);
  EXPECT_NE(LastRegistryError().find("at most 255"), std::string::npos) << LastRegistryError();
  EXPECT_FALSE(key.IsOpen());
  EXPECT_FALSE(FileExists(sandbox.root() + "/HKEY_LOCAL_MACHINE.reg"));

  // 511 levels of "k" plus one 255-character name makes exactly 512 levels, with the last name at
  // its maximum length, which must be accepted.
  EXPECT_EQ(key.Create(Hive::kLocalMachine, DeepPath(511) + "\\" + std::string(255, 'n')), kErrSuccess);
}

// A key 512 levels deep is named once in the hive, not once per level: the
// hive file stays about as large as the text that made it.
TEST(RegistryLimits, ADeepKeyKeepsTheHiveInProportion) {
  RegistrySandbox sandbox;
  // 512 levels of the six-byte "Level\" make a path of about 3 KB. Spelling out the full path of
  // each of the 512 keys would cost roughly 512·513/2·6 ≈ 790 KB, far over the doubled text size
  // allowed below.
  const std::string deep = DeepPath(512, "Level");
  const std::string text = "REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\" + deep + "]\n\"v\"=\"bottom\"\n";
  ASSERT_EQ(RegImportText(text, "deep.reg"), kErrSuccess);

  const std::string hive = ReadFileText(sandbox.root() + "/HKEY_LOCAL_MACHINE.reg");
  EXPECT_LT(hive.size(), 2 * text.size());

  RegistryKey bottom;
  // The path is asked for in lower case, but path() returns the stored spelling.
  ASSERT_EQ(bottom.Open(Hive::kLocalMachine, DeepPath(512, "level"), RegAccess::kRead), kErrSuccess);
  EXPECT_EQ(bottom.path(), deep);
  RegValue value;
  ASSERT_EQ(bottom.QueryValue("v", &value), kErrSuccess);
  EXPECT_EQ(value.data, "bottom");
  RegistryKey middle;
  // Level 300 has exactly one subkey, the next "Level", so the intermediate keys exist without
  // values.
  ASSERT_EQ(middle.Open(Hive::kLocalMachine, DeepPath(300, "Level"), RegAccess::kRead), kErrSuccess);
  std::vector<std::string> names;
  ASSERT_EQ(middle.EnumSubKeys(&names), kErrSuccess);
  EXPECT_EQ(names, std::vector<std::string>{"Level"});

  std::string exported;
  ASSERT_EQ(RegExportText(Hive::kLocalMachine, "Level", &exported), kErrSuccess);
  // The exported text must stay small, and must itself be importable at full depth after the tree
  // is deleted.
  EXPECT_LT(exported.size(), 3 * text.size());
  ASSERT_EQ(RegDeleteTree(Hive::kLocalMachine, "Level"), kErrSuccess);
  ASSERT_EQ(RegImportText(exported, "exported.reg"), kErrSuccess);
  ASSERT_EQ(bottom.Open(Hive::kLocalMachine, deep, RegAccess::kRead), kErrSuccess);
  ASSERT_EQ(bottom.QueryValue("v", &value), kErrSuccess);
}

// An empty key is kept although no value names it, at any depth.
TEST(RegistryLimits, EmptyKeysSurviveTheHiveFile) {
  RegistrySandbox sandbox;
  RegistryKey key;
  // "A\Full" is created after its child already brought it into being. Create on an existing key
  // must still succeed.
  ASSERT_EQ(key.Create(Hive::kLocalMachine, "A\\Empty"), kErrSuccess);
  ASSERT_EQ(key.Create(Hive::kLocalMachine, "A\\Full\\Deeper"), kErrSuccess);
  ASSERT_EQ(key.Create(Hive::kLocalMachine, "A\\Full"), kErrSuccess);
  // Only "A\Full" holds a value. "A\Empty" and "A\Full\Deeper" hold none, yet both must still be
  // listed or opened afterwards.
  ASSERT_EQ(key.SetString("x", "1"), kErrSuccess);
  ASSERT_EQ(key.Open(Hive::kLocalMachine, "A", RegAccess::kRead), kErrSuccess);
  std::vector<std::string> names;
  ASSERT_EQ(key.EnumSubKeys(&names), kErrSuccess);
  EXPECT_EQ(names, (std::vector<std::string>{"Empty", "Full"}));
  EXPECT_EQ(key.Open(Hive::kLocalMachine, "A\\Full\\Deeper", RegAccess::kRead), kErrSuccess);
}
