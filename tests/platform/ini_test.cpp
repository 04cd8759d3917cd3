/*
 * Checks the profile-file helpers. ParseProfileInt reads integers the profile way. IniReadInt and
 * IniText look up section and key without regard to case and fall back to the given default for a
 * missing file, section or key. IniWriteString adds or replaces a key, keeping the stored spelling
 * and CR LF line ends. A write must leave the file untouched when another handle holds it
 * exclusively or it cannot be read, and must create a file that does not exist.
 */
#include <gtest/gtest.h>
#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "platform/file.h"
#include "platform/ini.h"
#include "temp_dir.h"

using namespace platform;

TEST(Ini, IntegersAreReadTheProfileWay) {
  struct Case {
    const char* text;
    int expected;
  } cases[] = {{"12", 12}, {"  7", 7}, {"-3", -3}, {"+4", 4}, {"5cams", 5}, {"abc", 0}, {"", 0}, {" - 1", 0}};
  for (const Case& c : cases) EXPECT_EQ(ParseProfileInt(c.text), c.expected) << c.text;
}

TEST(Ini, SectionsAndKeysIgnoreCase) {
  TempDir dir;
  const std::string path = dir.File("SysStatus.txt");
  WriteFileText(path, "[System]\r\nTotalCam = 4\r\n[OnOff]\r\nCam0=1\r\ncam1=0\r\n");
  EXPECT_EQ(IniReadInt(path, "SYSTEM", "totalcam", -1), 4);
  EXPECT_EQ(IniReadInt(path, "onoff", "CAM0", -1), 1);
  // A missing key, section or file gives the default passed in, here 0, 9 and 3.
  EXPECT_EQ(IniReadInt(path, "OnOff", "Cam7", 0), 0);
  EXPECT_EQ(IniReadInt(path, "Signal", "Cam0", 9), 9);
  EXPECT_EQ(IniReadInt(dir.File("missing.ini"), "System", "TotalCam", 3), 3);
}

TEST(Ini, TextIsReadWithTheFileRules) {
  // Lines starting with ';' are skipped, lines may end in CR LF or LF, and blanks around key and
  // value are trimmed while the blank inside the value stays.
  const IniText text("; note\n[System]\r\n  Name = Front door \r\nTotalCam=5cams\n[Other]\nName=x\n");
  EXPECT_EQ(text.ReadString("system", "NAME", "-"), "Front door");
  EXPECT_EQ(text.ReadString("Other", "Name", "-"), "x");
  EXPECT_EQ(text.ReadString("System", "Missing", "-"), "-");
  EXPECT_EQ(text.ReadInt("System", "TotalCam", -1), 5);
  EXPECT_EQ(text.ReadInt("Absent", "TotalCam", -1), -1);
  EXPECT_EQ(IniText("").ReadInt("System", "TotalCam", 3), 3);
}

TEST(Ini, WritingAddsOrReplacesAKey) {
  TempDir dir;
  const std::string path = dir.File("Diagnostic.ini");
  WriteFileText(path, "");
  ASSERT_TRUE(IniWriteString(path, "Diagnostic", "Log Buffer Index", "1"));
  ASSERT_TRUE(IniWriteString(path, "Other", "Key", "x"));
  // The lower-case section and key find the existing entry: the value is replaced, the stored
  // spelling is kept, and the Other section stays after it.
  ASSERT_TRUE(IniWriteString(path, "diagnostic", "log buffer index", "0"));
  EXPECT_EQ(ReadFileText(path), "[Diagnostic]\r\nLog Buffer Index=0\r\n[Other]\r\nKey=x\r\n");
}

TEST(Ini, AShorterValueLeavesNoTailOfTheLongerOne) {
  TempDir dir;
  const std::string path = dir.File("Diagnostic.ini");
  WriteFileText(path, "[Diagnostic]\r\nLog Buffer Index=1234567\r\n[Other]\r\nKey=x\r\n");
  // Replacing a seven-digit value with one digit must shorten the file, not leave the old digits
  // behind.
  ASSERT_TRUE(IniWriteString(path, "Diagnostic", "Log Buffer Index", "0"));
  EXPECT_EQ(ReadFileText(path), "[Diagnostic]\r\nLog Buffer Index=0\r\n[Other]\r\nKey=x\r\n");
}

TEST(Ini, AFileAnotherHandleHoldsExclusivelyIsLeftAlone) {
  TempDir dir;
  const std::string path = dir.File("Diagnostic.ini");
  const std::string content = "[Diagnostic]\r\nLog Buffer Index=1\r\n";
  WriteFileText(path, content);
  {
    platform::File holder;
    // While this handle is open, IniWriteString must report failure; after the holder closes, the
    // content must be unchanged.
    ASSERT_TRUE(holder.Open(path, platform::File::Access::kReadWrite, platform::File::Disposition::kOpenExisting));
    EXPECT_FALSE(IniWriteString(path, "Diagnostic", "Log Buffer Index", "2"));
  }
  EXPECT_EQ(ReadFileText(path), content);
}

#ifndef _WIN32
// Windows has no read permission bits to take away.
TEST(Ini, AnExistingFileThatCannotBeReadIsLeftAlone) {
  // Root can read a file without read permission, so the case could not fail there.
  if (geteuid() == 0) GTEST_SKIP() << "root reads a file without read permission";
  TempDir dir;
  const std::string path = dir.File("Diagnostic.ini");
  const std::string content = "[Diagnostic]\r\nLog Buffer Index=1\r\n[Other]\r\nKey=x\r\n";
  WriteFileText(path, content);
  // Mode 0 takes away read permission; it is restored before the content is read back.
  ASSERT_EQ(chmod(path.c_str(), 0), 0);
  EXPECT_FALSE(IniWriteString(path, "Diagnostic", "Log Buffer Index", "2"));
  ASSERT_EQ(chmod(path.c_str(), 0644), 0);
  EXPECT_EQ(ReadFileText(path), content);
}
#endif

TEST(Ini, AMissingFileIsCreated) {
  TempDir dir;
  const std::string path = dir.File("New.ini");
  ASSERT_TRUE(IniWriteString(path, "Diagnostic", "Log Buffer Index", "1"));
  // A new file gets the section header and the key, each line ended by CR LF.
  EXPECT_EQ(ReadFileText(path), "[Diagnostic]\r\nLog Buffer Index=1\r\n");
}
