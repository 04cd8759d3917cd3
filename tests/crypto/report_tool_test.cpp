// trellane-report run as a program, as support and the server side use it.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>

#include "crypto/encryption.h"
#include "crypto/report_key.h"
#include "report_samples.h"
#include "temp_dir.h"

namespace {

// exitCode stays -1 when popen fails or when the tool ends without a normal exit.
struct ToolResult {
  int exitCode = -1;
  std::string output;  // standard output and standard error together
};

ToolResult RunTool(const std::vector<std::string>& arguments) {
  // The tool path and each argument are passed to the shell in single quotes, and 2>&1 merges
  // error messages into the captured text.
  std::string command = std::string("'") + TRELLANE_REPORT_TOOL + "'";
  for (const std::string& argument : arguments) command += " '" + argument + "'";
  command += " 2>&1";
  ToolResult result;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return result;
  char buffer[4096];
  size_t got = 0;
  while ((got = fread(buffer, 1, sizeof buffer, pipe)) > 0) result.output.append(buffer, got);
  const int status = pclose(pipe);
  result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

}  // namespace

TEST(ReportToolTest, EncryptDecryptShowRoundTripAroundAWholeChunk) {
  // Both lengths give a 1000-byte file, one padded and one not, so show and decrypt must tell them
  // apart.
  for (size_t length : {999u, 1000u}) {
    SCOPED_TRACE(length);
    TempDir dir;
    const std::string path = dir.File("1234.xml");
    const std::string plain = SampleReport(length);
    WriteFileText(path, plain);

    ASSERT_EQ(RunTool({"encrypt", path}).exitCode, 0);
    EXPECT_EQ(ReadFileText(path).size(), 1000u);

    const ToolResult shown = RunTool({"show", path});
    ASSERT_EQ(shown.exitCode, 0) << shown.output;
    // The filler is the text after the six-character "<Note>", up to "</Note>".
    const std::string filler = plain.substr(plain.find("<Note>") + 6);
    // In the expected text, each "\r\n" becomes "\n" and a line break follows each element that
    // sits directly inside File.
    EXPECT_EQ(shown.output,
              "<File>\n<CurrCompTime>0</CurrCompTime>\n<Version>1.0</Version>\n"
              "<POSSOURCE>pos</POSSOURCE>\n<tblReg><Note>" +
                  filler.substr(0, filler.find("</Note>")) + "</Note></tblReg>\n</File>\n");

    // Given an output path, decrypt writes there. Without one, it replaces the encrypted file.
    ASSERT_EQ(RunTool({"decrypt", path, dir.File("out.xml")}).exitCode, 0);
    EXPECT_EQ(ReadFileText(dir.File("out.xml")), plain);
    ASSERT_EQ(RunTool({"decrypt", path}).exitCode, 0);
    EXPECT_EQ(ReadFileText(path), plain);
  }
}

// The file is not encrypted. The ampersand and the stray <Yard> come through exactly as written,
// with no XML escaping.
TEST(ReportToolTest, ShowPrintsAPlainReportAsItIs) {
  TempDir dir;
  WriteFileText(dir.File("r.xml"),
                "<File>\r\n<CurrCompTime>5</CurrCompTime><Version></Version>"
                "<KVCAMERA3> 0000000042 </KVCAMERA3><KVMDET3> MDET </KVMDET3>"
                "<CAMERANAME0>Door & <Yard></CAMERANAME0><CAMERAON> 2 </CAMERAON></File>");
  const ToolResult shown = RunTool({"show", dir.File("r.xml")});
  EXPECT_EQ(shown.exitCode, 0);
  EXPECT_EQ(shown.output,
            "<File>\n<CurrCompTime>5</CurrCompTime>\n<Version></Version>\n"
            "<KVCAMERA3> 0000000042 </KVCAMERA3>\n<KVMDET3> MDET </KVMDET3>\n"
            "<CAMERANAME0>Door & <Yard></CAMERANAME0>\n<CAMERAON> 2 </CAMERAON>\n</File>\n");
}

TEST(ReportToolTest, BadInputGivesAClearErrorAndChangesNothing) {
  TempDir dir;
  const std::string plain = SampleReport(1500);
  WriteFileText(dir.File("plain.xml"), plain);
  WriteFileText(dir.File("odd.xml"), SampleBytes(13));
  // 1000 bytes that are not a report, at a whole-chunk length.
  WriteFileText(dir.File("garbage.xml"), SampleBytes(1000));
  std::string encrypted;
  {
    CEncryption encryption;
    ASSERT_TRUE(encryption.Init(kReportContainerSuffix, kReportPassPhrase, kReportAlgorithm));
    ASSERT_TRUE(encryption.EncryptString(plain, encrypted));
  }
  // 1500 bytes encrypt to 1504. The flipped byte ends the block before the last, so the last of
  // the four 0x04 padding bytes decrypts wrong.
  encrypted[encrypted.size() - 9] = static_cast<char>(encrypted[encrypted.size() - 9] ^ 0xF0);
  WriteFileText(dir.File("padding.xml"), encrypted);
  // A second copy of the same cipher text, so that encrypt refusing an already encrypted file is
  // tested separately from the padding case.
  WriteFileText(dir.File("encrypted.xml"), encrypted);

  const struct {
    std::vector<std::string> arguments;
    const char* message;
  } cases[] = {
      {{"show", dir.File("odd.xml")}, "not a whole number of 8-byte blocks"},
      {{"show", dir.File("garbage.xml")}, "not a report"},
      {{"decrypt", dir.File("padding.xml")}, "bad padding"},
      {{"decrypt", dir.File("plain.xml")}, "not encrypted"},
      {{"encrypt", dir.File("encrypted.xml")}, "not a plain report"},
      {{"show", dir.File("missing.xml")}, "cannot read"},
      {{"frobnicate", dir.File("plain.xml")}, "usage:"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    const ToolResult result = RunTool(c.arguments);
    EXPECT_NE(result.exitCode, 0);
    EXPECT_NE(result.output.find(c.message), std::string::npos) << result.output;
  }
  // The failed runs left their input files unchanged.
  EXPECT_EQ(ReadFileText(dir.File("plain.xml")), plain);
  EXPECT_EQ(ReadFileText(dir.File("padding.xml")), encrypted);
}
