/*
 * Drives the command-line registry tool as a child process inside a registry sandbox. It checks
 * that added values read back in the tool's query format, that bad input gives a nonzero exit and
 * a recognizable message, and that export, import and delete round-trip a key tree. Each test
 * builds command strings, runs them through RunReg and asserts on the captured text and exit code.
 * The sandbox lives for the whole test, so every call in it sees the registry state left by the
 * calls before.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstdio>

#include "platform/registry.h"
#include "registry_sandbox.h"
#include "temp_dir.h"

namespace {

// Exit code and combined standard output and error of one tool run.
struct Outcome {
  int exitCode;
  std::string output;
};

// Runs the tool at the path compiled into the test, passing the arguments through the shell.
// Appending 2>&1 merges error text into the captured output, so refusal messages are searched in
// the same string as normal output.
Outcome RunReg(const std::string& arguments) {
  std::string command = std::string(TRELLANE_REG_TOOL) + " " + arguments + " 2>&1";
  FILE* pipe = popen(command.c_str(), "r");
  std::string output;
  std::array<char, 4096> chunk;
  size_t got;
  while ((got = fread(chunk.data(), 1, chunk.size(), pipe)) > 0) output.append(chunk.data(), got);
  // pclose returns a wait status rather than the exit code, and WEXITSTATUS extracts the code the
  // tool returned.
  int status = pclose(pipe);
  return {WEXITSTATUS(status), output};
}

// The key carries its own surrounding double quotes because it contains spaces and a comma and
// passes through the shell. Subkeys are inserted just before the closing quote.
const char kKey[] = "\"HKLM\\SOFTWARE\\Quintrel Technologies, Inc.\\TessivaREG\"";

}  // namespace

TEST(RegTool, SetsAndReadsBackTheSettingsLayout) {
  RegistrySandbox sandbox;
  // Each row is added, then queried; shown is the type and data as query prints them. For example,
  // a REG_DWORD given as 600000 prints as 0x927c0, and binary data given as a197bf comes back
  // upper case.
  struct Row {
    std::string subkey, name, type, data, shown;
  } rows[] = {
      {"", "Work Cycle", "REG_DWORD", "600000", "REG_DWORD    0x927c0"},
      {"", "NetSiteIP", "REG_SZ", "127.0.0.1:2121", "REG_SZ    127.0.0.1:2121"},
      {"", "NetUserID", "REG_SZ", "Ojkisnhm773668", "REG_SZ    Ojkisnhm773668"},
      {"", "NetPassword", "REG_SZ", "\"Fault07-EntryRefused\"", "REG_SZ    Fault07-EntryRefused"},
      {"", "NetSiteID", "REG_SZ", "1234", "REG_SZ    1234"},
      {"\\Logs", "Enable Diagnostic Log", "REG_DWORD", "1", "REG_DWORD    0x1"},
      {"\\Logs", "Diagnostic Log Size", "REG_DWORD", "0x64", "REG_DWORD    0x64"},
      {"\\SMTP", "ServerIP", "REG_SZ", "\"mail.example:2525\"", "REG_SZ    mail.example:2525"},
      {"\\SMTP", "LoginID", "REG_SZ", "operator", "REG_SZ    operator"},
      {"\\SMTP", "Password", "REG_BINARY", "a197bf", "REG_BINARY    A197BF"},
  };
  for (const Row& row : rows) {
    // Inserting before the last character keeps the subkey inside the quotes: with subkey \Logs,
    // the key ends in \Logs followed by the closing quote.
    std::string key = std::string(kKey).insert(std::string(kKey).size() - 1, row.subkey);
    // /f forces the write; the refusal test shows that a second add to an existing value fails
    // without it.
    Outcome added = RunReg("add " + key + " /v \"" + row.name + "\" /t " + row.type + " /d " + row.data + " /f");
    ASSERT_EQ(added.exitCode, 0) << added.output;
    Outcome queried = RunReg("query " + key + " /v \"" + row.name + "\"");
    ASSERT_EQ(queried.exitCode, 0) << queried.output;
    // Query prints the value name, four spaces, then the type and data. The name is quoted when
    // sent because several names contain spaces.
    EXPECT_NE(queried.output.find(row.name + "    " + row.shown), std::string::npos) << queried.output;
  }
  // /s lists subkeys recursively: each subkey path is followed by a newline, and its values are
  // indented by four spaces.
  Outcome all = RunReg(std::string("query ") + kKey + " /s");
  EXPECT_NE(all.output.find("TessivaREG\\SMTP\n    ServerIP"), std::string::npos) << all.output;
}

// Each case must exit nonzero and print its message. Single quotes keep the shell from
// interpreting the backslashes.
TEST(RegTool, RefusesBadInputClearly) {
  RegistrySandbox sandbox;
  struct Case {
    std::string arguments, message;
  } cases[] = {
      {"add 'HKXX\\A' /v x /d 1", "invalid key name"},
      {"add 'HKLM\\A' /v x /t REG_DWORD /d twelve", "invalid REG_DWORD data"},
      {"add 'HKLM\\A' /v x /t REG_BINARY /d abc", "invalid REG_BINARY data"},
      {"query 'HKLM\\Missing'", "unable to find"},
      {"delete 'HKLM\\A'", "needs /f"},
      {"frobnicate 'HKLM\\A'", "unknown operation"},
  };
  for (const Case& c : cases) {
    Outcome outcome = RunReg(c.arguments);
    EXPECT_NE(outcome.exitCode, 0) << c.arguments;
    EXPECT_NE(outcome.output.find(c.message), std::string::npos) << c.arguments << ": " << outcome.output;
  }
  // Without /f, a second add to an existing value is refused, and the query afterwards proves the
  // first data stays.
  ASSERT_EQ(RunReg("add 'HKLM\\A' /v x /d first").exitCode, 0);
  EXPECT_NE(RunReg("add 'HKLM\\A' /v x /d second").exitCode, 0);
  EXPECT_NE(RunReg("query 'HKLM\\A' /v x").output.find("first"), std::string::npos);
}

TEST(RegTool, ExportImportAndDelete) {
  RegistrySandbox sandbox;
  TempDir dir;
  // In the exported .reg text, HKCU is spelled out as HKEY_CURRENT_USER, and the quoted value name
  // and data follow on the line after the section header.
  ASSERT_EQ(RunReg("add \"HKCU\\SOFTWARE\\Quintrel\\Nolvar\\Camera 0\" /v \"Camera ID\" /d Lobby /f").exitCode, 0);
  ASSERT_EQ(RunReg("export 'HKCU\\SOFTWARE\\Quintrel' " + dir.File("dvr.reg")).exitCode, 0);
  std::string exported = ReadFileText(dir.File("dvr.reg"));
  EXPECT_NE(exported.find("[HKEY_CURRENT_USER\\SOFTWARE\\Quintrel\\Nolvar\\Camera 0]\n\"Camera ID\"=\"Lobby\""),
            std::string::npos)
      << exported;

  // Deleting the parent removes the whole subtree, so the query of the deeper key must fail until
  // import restores it.
  ASSERT_EQ(RunReg("delete 'HKCU\\SOFTWARE\\Quintrel' /f").exitCode, 0);
  EXPECT_NE(RunReg("query \"HKCU\\SOFTWARE\\Quintrel\\Nolvar\\Camera 0\"").exitCode, 0);
  ASSERT_EQ(RunReg("import " + dir.File("dvr.reg")).exitCode, 0);
  EXPECT_NE(RunReg("query \"HKCU\\SOFTWARE\\Quintrel\\Nolvar\\Camera 0\"").output.find("Lobby"), std::string::npos);

  WriteFileText(dir.File("bad.reg"), "REGEDIT4\n\n[HKEY_CURRENT_USER\\X]\n\"v\"=dword:zz\n");
  Outcome bad = RunReg("import " + dir.File("bad.reg"));
  EXPECT_NE(bad.exitCode, 0);
  EXPECT_NE(bad.output.find("bad.reg, line 4"), std::string::npos) << bad.output;

  // A section header starting with a minus sign deletes that key, with its subkeys, on import.
  WriteFileText(dir.File("delete.reg"), "REGEDIT4\n\n[-HKEY_CURRENT_USER\\SOFTWARE\\Quintrel\\Nolvar]\n");
  ASSERT_EQ(RunReg("import " + dir.File("delete.reg")).exitCode, 0);
  EXPECT_NE(RunReg("query 'HKCU\\SOFTWARE\\Quintrel\\Nolvar'").exitCode, 0);
}

// Two damaged files: one has a hex type number too large for any integer width, and the other has
// a key path of 100000 components. Both must end with exactly exit code 1 and a file-and-line
// reference.
TEST(RegTool, ImportNamesTheDamagedLineOfAnOverLongTypeOrADeepKey) {
  RegistrySandbox sandbox;
  TempDir dir;
  std::string deep = "k";
  for (int i = 1; i < 100000; ++i) deep += "\\k";
  const std::string texts[] = {"REGEDIT4\n[HKLM]\n@=hex(10000000000000000):\n", "REGEDIT4\n[HKLM\\" + deep + "]\n"};
  for (const std::string& text : texts) {
    WriteFileText(dir.File("bad.reg"), text);
    Outcome outcome = RunReg("import " + dir.File("bad.reg"));
    EXPECT_EQ(outcome.exitCode, 1) << outcome.output;
    EXPECT_NE(outcome.output.find("bad.reg, line "), std::string::npos) << outcome.output;
  }
}
