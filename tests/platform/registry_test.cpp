/*
 * Covers basic registry key behavior. Names are matched without regard to case but keep their
 * first spelling. Each value type must read back as written. String reads need room for the
 * terminating zero. Access rights and deletion are checked, a damaged hive is refused and left
 * untouched, names with control bytes are refused, SetValues applies several values as one change,
 * and a hand-edited hive can be read. Checks that read or write the .reg hive text directly run
 * only when kRegistryHasHiveFiles is set.
 */
#include <algorithm>
#include <gtest/gtest.h>

#include <cstring>

#include "platform/errors.h"
#include "platform/registry.h"
#include "registry_sandbox.h"
#include "temp_dir.h"

using namespace platform;

namespace {
const char kKey[] = "SOFTWARE\\Quintrel Technologies, Inc.\\TessivaREG";
}

TEST(Registry, NamesIgnoreCaseAndKeepTheirCase) {
  RegistrySandbox sandbox;
  RegistryKey key;
  ASSERT_EQ(key.Create(Hive::kLocalMachine, kKey), kErrSuccess);
  ASSERT_EQ(key.SetString("NetSiteID", "1234"), kErrSuccess);
  // Writing under a name that differs only in case replaces the data but keeps the first spelling,
  // "NetSiteID".
  ASSERT_EQ(key.SetString("NETSITEID", "5678"), kErrSuccess);

  RegistryKey reader;
  ASSERT_EQ(reader.Open(Hive::kLocalMachine, "software\\quintrel technologies, inc.\\tessivareg", RegAccess::kRead),
            kErrSuccess);
  EXPECT_EQ(reader.path(), kKey);
  std::vector<RegValue> values;
  ASSERT_EQ(reader.EnumValues(&values), kErrSuccess);
  ASSERT_EQ(values.size(), 1u);
  EXPECT_EQ(values[0].name, "NetSiteID");
  EXPECT_EQ(values[0].data, "5678");
  std::vector<std::string> subKeys;
  RegistryKey parent;
  ASSERT_EQ(parent.Open(Hive::kLocalMachine, "SOFTWARE", RegAccess::kRead), kErrSuccess);
  ASSERT_EQ(parent.EnumSubKeys(&subKeys), kErrSuccess);
  // A fresh sandbox holds exactly one subkey under SOFTWARE, the one made above.
  EXPECT_EQ(subKeys, std::vector<std::string>{"Quintrel Technologies, Inc."});
}

TEST(Registry, TypesRoundTripThroughTheHiveFile) {
  RegistrySandbox sandbox;
  RegistryKey key;
  ASSERT_EQ(key.Create(Hive::kCurrentUser, "SOFTWARE\\Test"), kErrSuccess);
  const std::string binary("\x00\x01\xff\"\\", 5);
  const std::string controlText("a\r\nb\x01", 5);
  ASSERT_EQ(key.SetDword("Work Cycle", 600000), kErrSuccess);
  ASSERT_EQ(key.SetValue("Blob", kRegBinary, binary.data(), 5), kErrSuccess);
  ASSERT_EQ(key.SetString("Quoted", "C:\\DVR\\\"x\""), kErrSuccess);
  ASSERT_EQ(key.SetString("Control", controlText), kErrSuccess);
  ASSERT_EQ(key.SetString("", "default"), kErrSuccess);

  struct Case {
    const char* name;
    uint32_t type;
    std::string data;
  };
  // 600000 is 0x000927C0, which reads back as the little-endian bytes C0 27 09 00 and is written
  // in the hive text as dword:000927c0.
  const std::string cycle("\xc0\x27\x09\x00", 4);
  // The "work cycle" case looks up "Work Cycle" in lower case. The empty name addresses the
  // default value.
  for (const Case& expected : {Case{"work cycle", kRegDword, cycle}, Case{"Blob", kRegBinary, binary},
                               Case{"Quoted", kRegSz, "C:\\DVR\\\"x\""}, Case{"Control", kRegSz, controlText},
                               Case{"", kRegSz, "default"}}) {
    RegistryKey reader;
    ASSERT_EQ(reader.Open(Hive::kCurrentUser, "software\\test", RegAccess::kRead), kErrSuccess);
    RegValue value;
    ASSERT_EQ(reader.QueryValue(expected.name, &value), kErrSuccess) << expected.name;
    EXPECT_EQ(value.type, expected.type) << expected.name;
    EXPECT_EQ(value.data, expected.data) << expected.name;
  }
  if (!kRegistryHasHiveFiles) return;
  std::string text = ReadFileText(sandbox.root() + "/HKEY_CURRENT_USER.reg");
  // rfind with position 0 only matches at the start, so this checks that the file begins with the
  // header.
  EXPECT_EQ(text.rfind("REGEDIT4\n", 0), 0u);
  EXPECT_NE(text.find("\"Work Cycle\"=dword:000927c0"), std::string::npos);
  // Backslashes and quotes in a string are each escaped with a backslash in the hive text, so
  // C:\DVR\"x" is written as "C:\\DVR\\\"x\"".
  EXPECT_NE(text.find("\"Quoted\"=\"C:\\\\DVR\\\\\\\"x\\\"\""), std::string::npos);
}

TEST(Registry, StringReadsNeedRoomForTheTerminatingZero) {
  RegistrySandbox sandbox;
  RegistryKey key;
  ASSERT_EQ(key.Create(Hive::kLocalMachine, kKey), kErrSuccess);
  // 259 characters plus the terminating zero exactly fill the 260-byte buffer. The 260-character
  // value needs 261 bytes.
  key.SetString("Fits", std::string(259, 'a'));
  key.SetString("TooLong", std::string(260, 'b'));
  char buffer[260];
  uint32_t size = sizeof buffer;
  ASSERT_EQ(key.QueryValue("Fits", nullptr, buffer, &size), kErrSuccess);
  // On success the size becomes the byte count written, zero included.
  EXPECT_EQ(size, 260u);
  EXPECT_EQ(std::strlen(buffer), 259u);
  size = sizeof buffer;
  EXPECT_EQ(key.QueryValue("TooLong", nullptr, buffer, &size), kErrMoreData);
  // On kErrMoreData the size becomes the byte count that would be needed.
  EXPECT_EQ(size, 261u);
  size = sizeof buffer;
  EXPECT_EQ(key.QueryValue("Missing", nullptr, buffer, &size), kErrFileNotFound);
}

TEST(Registry, AccessRulesAndDeletion) {
  RegistrySandbox sandbox;
  RegistryKey key;
  // Opening a key that does not exist fails, whatever access is asked for.
  EXPECT_EQ(key.Open(Hive::kLocalMachine, kKey, RegAccess::kSetValue), kErrFileNotFound);
  ASSERT_EQ(key.Create(Hive::kLocalMachine, std::string(kKey) + "\\Logs"), kErrSuccess);
  ASSERT_EQ(key.SetDword("Diagnostic Log Size", 100), kErrSuccess);

  RegistryKey readOnly;
  ASSERT_EQ(readOnly.Open(Hive::kLocalMachine, kKey, RegAccess::kRead), kErrSuccess);
  // A key opened for reading only gets access denied when it writes.
  EXPECT_EQ(readOnly.SetDword("Work Cycle", 1), kErrAccessDenied);
  EXPECT_EQ(key.DeleteValue("Diagnostic Log Size"), kErrSuccess);
  EXPECT_EQ(key.DeleteValue("Diagnostic Log Size"), kErrFileNotFound);

  ASSERT_EQ(RegDeleteTree(Hive::kLocalMachine, kKey), kErrSuccess);
  RegValue value;
  // A handle still open on a deleted key reports kErrKeyDeleted instead of not-found.
  EXPECT_EQ(key.QueryValue("x", &value), kErrKeyDeleted);
  RegistryKey gone;
  EXPECT_EQ(gone.Open(Hive::kLocalMachine, std::string(kKey) + "\\Logs", RegAccess::kRead), kErrFileNotFound);
  // RegDeleteTree removes the named key and everything below it, but leaves its parent.
  EXPECT_EQ(gone.Open(Hive::kLocalMachine, "SOFTWARE\\Quintrel Technologies, Inc.", RegAccess::kRead), kErrSuccess);
}

TEST(Registry, DamagedHiveGivesAClearErrorAndIsNeverOverwritten) {
  if (!kRegistryHasHiveFiles) GTEST_SKIP() << "the system registry keeps no hive files of ours";
  RegistrySandbox sandbox;
  const std::string hivePath = sandbox.root() + "/HKEY_LOCAL_MACHINE.reg";
  const std::string damaged = "REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\A]\n\"Kept\"=\"yes\"\n\"Bad\"=dword:xyz\n";
  WriteFileText(hivePath, damaged);

  RegistryKey key;
  EXPECT_EQ(key.Open(Hive::kLocalMachine, "SOFTWARE\\A", RegAccess::kRead), kErrRegistryCorrupt);
  EXPECT_NE(LastRegistryError().find("HKEY_LOCAL_MACHINE.reg, line 5"), std::string::npos) << LastRegistryError();
  // Writes are refused too, so the damaged file is never rewritten and its text stays byte for
  // byte as it was.
  EXPECT_EQ(key.Create(Hive::kLocalMachine, "SOFTWARE\\B"), kErrRegistryCorrupt);
  EXPECT_EQ(ReadFileText(hivePath), damaged);
}

TEST(Registry, NamesWithControlBytesAreRefusedAndTheHiveStaysReadable) {
  if (!kRegistryHasHiveFiles) GTEST_SKIP() << "the system registry keeps no hive files of ours";
  RegistrySandbox sandbox;
  const std::string hivePath = sandbox.root() + "/HKEY_LOCAL_MACHINE.reg";
  RegistryKey key;
  ASSERT_EQ(key.Create(Hive::kLocalMachine, "SOFTWARE\\T"), kErrSuccess);
  ASSERT_EQ(key.SetString("Good", "kept"), kErrSuccess);
  const std::string before = ReadFileText(hivePath);

  // Newline, carriage return, tab, NUL and 0x1F. Each is tried in a middle path component, in a
  // last component and as a value name.
  for (const std::string& bad : {std::string("bad\nname"), std::string("cr\r"), std::string("tab\there"),
                                 std::string("nul\0x", 5), std::string("\x1f")}) {
    SCOPED_TRACE(bad);
    RegistryKey created;
    EXPECT_EQ(created.Create(Hive::kLocalMachine, "SOFTWARE\\" + bad + "\\Sub"), kErrInvalidParameter);
    EXPECT_EQ(created.Create(Hive::kLocalMachine, "SOFTWARE\\T\\" + bad), kErrInvalidParameter);
    EXPECT_FALSE(created.IsOpen());
    EXPECT_EQ(key.SetString(bad, "x"), kErrInvalidParameter);
  }

  // None of the refused calls changed a byte of the hive.
  EXPECT_EQ(ReadFileText(hivePath), before);
  RegistryKey reader;
  ASSERT_EQ(reader.Open(Hive::kLocalMachine, "SOFTWARE\\T", RegAccess::kRead), kErrSuccess);
  std::vector<RegValue> values;
  ASSERT_EQ(reader.EnumValues(&values), kErrSuccess);
  ASSERT_EQ(values.size(), 1u);
  EXPECT_EQ(values[0].name, "Good");
  EXPECT_EQ(values[0].data, "kept");
}

TEST(Registry, SeveralValuesAreSetTogether) {
  RegistrySandbox sandbox;
  RegistryKey key;
  ASSERT_EQ(key.Create(Hive::kLocalMachine, kKey), kErrSuccess);
  ASSERT_EQ(key.SetDword("tblTrans", 1), kErrSuccess);
  const uint32_t position = 4000;
  // The raw bytes of 4000 in host byte order, stored as the dword's data.
  const std::string positionBytes(reinterpret_cast<const char*>(&position), sizeof position);

  // "TBLTRANS" replaces the existing "tblTrans" and keeps its spelling, so only two values result.
  ASSERT_EQ(key.SetValues({{"TBLTRANS", kRegDword, positionBytes}, {"tblLog", kRegBinary, std::string("\0\1", 2)}}),
            kErrSuccess);
  std::vector<RegValue> values;
  ASSERT_EQ(key.EnumValues(&values), kErrSuccess);
  ASSERT_EQ(values.size(), 2u);
  // The order of enumeration is the store's own (Windows keeps it by name).
  std::sort(values.begin(), values.end(), [](const RegValue& a, const RegValue& b) { return a.name < b.name; });
  EXPECT_EQ(values[0].name, "tblLog");
  EXPECT_EQ(values[0].type, kRegBinary);
  EXPECT_EQ(values[0].data, std::string("\0\1", 2));
  EXPECT_EQ(values[1].name, "tblTrans");
  EXPECT_EQ(values[1].data, positionBytes);

  RegistryKey readOnly;
  ASSERT_EQ(readOnly.Open(Hive::kLocalMachine, kKey, RegAccess::kRead), kErrSuccess);
  EXPECT_EQ(readOnly.SetValues({{"tblReg", kRegDword, positionBytes}}), kErrAccessDenied);
  // The batch fails on its second name, and the check below shows its valid first name was not set
  // either.
  if (kRegistryHasHiveFiles) {
    // One change for all of them: a name the hive cannot hold sets none.
    EXPECT_EQ(key.SetValues({{"tblReg", kRegDword, positionBytes}, {"bad\nname", kRegDword, positionBytes}}),
              kErrInvalidParameter);
  }
  RegValue absent;
  // No refused call set "tblReg", neither the read-only one nor the failed batch.
  EXPECT_EQ(key.QueryValue("tblReg", &absent), kErrFileNotFound);
}

TEST(Registry, HandEditedHiveIsRead) {
  if (!kRegistryHasHiveFiles) GTEST_SKIP() << "the system registry keeps no hive files of ours";
  RegistrySandbox sandbox;
  // CRLF line ends, a ';' comment line, and a hex list continued after a trailing backslash onto
  // an indented next line, which must join into three bytes.
  WriteFileText(sandbox.root() + "/HKEY_CURRENT_USER.reg",
                "REGEDIT4\r\n; edited by hand\r\n[HKEY_CURRENT_USER\\SOFTWARE\\Quintrel\\Nolvar\\Camera 0]\r\n"
                "\"Camera ID\"=\"Front door\"\r\n\"Raw\"=hex:01,02,\\\r\n  03\r\n");
  RegistryKey key;
  ASSERT_EQ(key.Open(Hive::kCurrentUser, "SOFTWARE\\Quintrel\\Nolvar\\Camera 0", RegAccess::kRead), kErrSuccess);
  RegValue name, raw;
  ASSERT_EQ(key.QueryValue("Camera ID", &name), kErrSuccess);
  EXPECT_EQ(name.data, "Front door");
  ASSERT_EQ(key.QueryValue("Raw", &raw), kErrSuccess);
  EXPECT_EQ(raw.data, "\x01\x02\x03");
}
