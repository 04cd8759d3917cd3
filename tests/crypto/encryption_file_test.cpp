// EncryptFile and the report cycle's encryption step on real files.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <thread>

#include "crypto/encryption.h"
#include "crypto/report_decryption.h"
#include "crypto/report_file_encryption.h"
#include "crypto/report_key.h"
#include "platform/errors.h"
#include "platform/file.h"
#include "reference_cipher.h"
#include "registry_sandbox.h"
#include "report_samples.h"
#include "temp_dir.h"

namespace {

// The sorted names of everything in the directory, so a test can show that no temporary file was
// left behind.
std::vector<std::string> DirectoryNames(const std::string& directory) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(directory)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

// Encrypts with the report's key and algorithm; the tests below pass an empty destination to
// encrypt in place. The last error is copied out when error is given.
bool EncryptWithReportKey(const std::string& source, const std::string& destination,
                          uint32_t* error = nullptr) {
  CEncryption encryption;
  EXPECT_TRUE(encryption.Init(kReportContainerSuffix, kReportPassPhrase, kReportAlgorithm));
  const bool ok = encryption.EncryptFile(source, destination);
  if (error) *error = encryption.GetLastCryptError();
  return ok;
}

}  // namespace

TEST(EncryptionFileTest, InPlaceReplacesTheFileAndLeavesNoTemporary) {
  // Empty, and just under, at and just past 1000 bytes, and past 2000: the lengths the pinned
  // cipher lengths turn on.
  for (size_t length : {size_t{0}, size_t{999}, size_t{1000}, size_t{2001}}) {
    SCOPED_TRACE(length);
    TempDir dir;
    const std::string path = dir.File("1234.xml");
    const std::string plain = length == 0 ? std::string() : SampleReport(length);
    WriteFileText(path, plain);
    ASSERT_TRUE(EncryptWithReportKey(path, ""));
    // The file must hold exactly what the reference 3DES encryption of the plain text gives.
    EXPECT_EQ(ReadFileText(path), ReferenceTripleDesEncrypt(kReportPassPhrase, plain));
    EXPECT_EQ(DirectoryNames(dir.path()), std::vector<std::string>{"1234.xml"});
  }
}

TEST(EncryptionFileTest, OtherSpellingOfTheSourceIsInPlace) {
  TempDir dir;
  const std::string path = dir.File("1234.xml");
  WriteFileText(path, SampleReport(500));
  // The destination names the same file through "/./" and must be treated as in place, not as a
  // second file.
  ASSERT_TRUE(EncryptWithReportKey(path, dir.path() + "/./1234.xml"));
  // The 500 plain bytes come out as 504, the next multiple of 8.
  EXPECT_EQ(ReadFileText(path).size(), 504u);
  EXPECT_EQ(DirectoryNames(dir.path()), std::vector<std::string>{"1234.xml"});
}

TEST(EncryptionFileTest, TemporaryIsNamedEcyAndAFailureLeavesTheReportWhole) {
  TempDir dir;
  const std::string path = dir.File("1234.xml");
  const std::string plain = SampleReport(1500);
  WriteFileText(path, plain);
  // The temporary sits beside the report, with the extension replaced by .ecy.
  EXPECT_EQ(CEncryption::TemporaryPathFor(path), dir.File("1234.ecy"));
  // A directory where the temporary goes makes it impossible to write.
  ASSERT_TRUE(platform::CreateDirectory(dir.File("1234.ecy")));
  uint32_t error = 0;
  // The failure sets a nonzero error and leaves the plain report untouched.
  EXPECT_FALSE(EncryptWithReportKey(path, "", &error));
  EXPECT_NE(error, 0u);
  EXPECT_EQ(ReadFileText(path), plain);
}

TEST(EncryptionFileTest, ReaderNeverSeesTheReportMissing) {
  TempDir dir;
  const std::string path = dir.File("1234.xml");
  const std::string plain = SampleReport(20000);
  std::atomic<bool> done{false};
  std::atomic<int> missing{0};
  WriteFileText(path, plain);
  // Polls for the file while it is encrypted in place 50 times; the report has to be replaced in
  // one step, never removed first.
  std::thread watcher([&] {
    while (!done) {
      if (!platform::FileExists(path)) ++missing;
    }
  });
  for (int i = 0; i < 50; ++i) {
    ASSERT_TRUE(EncryptWithReportKey(path, ""));
  }
  done = true;
  watcher.join();
  EXPECT_EQ(missing, 0);
}

TEST(EncryptionFileTest, PathThatIsItsOwnTemporaryIsRefused) {
  TempDir dir;
  const std::string path = dir.File("report.ecy");
  WriteFileText(path, "<File>\r\n</File>");
  uint32_t error = 0;
  // report.ecy would be its own temporary, so EncryptFile refuses with an invalid-parameter error
  // and leaves the file unchanged.
  EXPECT_FALSE(EncryptWithReportKey(path, "", &error));
  EXPECT_EQ(error, static_cast<uint32_t>(platform::kErrInvalidParameter));
  EXPECT_EQ(ReadFileText(path), "<File>\r\n</File>");
}

TEST(EncryptionFileTest, TwoPathsWriteTheDestinationAndKeepTheSource) {
  TempDir dir;
  const std::string plain = SampleReport(1001);
  WriteFileText(dir.File("a.xml"), plain);
  ASSERT_TRUE(EncryptWithReportKey(dir.File("a.xml"), dir.File("b.bin")));
  // With a separate destination the source keeps its plain text.
  EXPECT_EQ(ReadFileText(dir.File("a.xml")), plain);
  EXPECT_EQ(ReadFileText(dir.File("b.bin")), ReferenceTripleDesEncrypt(kReportPassPhrase, plain));
}

TEST(EncryptionFileTest, MissingSourceFailsWithoutCreatingTheDestination) {
  TempDir dir;
  uint32_t error = 0;
  EXPECT_FALSE(EncryptWithReportKey(dir.File("none.xml"), dir.File("out.xml"), &error));
  // A missing source gives a file-not-found error, and no destination file is created.
  EXPECT_EQ(error, static_cast<uint32_t>(platform::kErrFileNotFound));
  EXPECT_FALSE(platform::FileExists(dir.File("out.xml")));
}

TEST(EncryptionFileTest, EncryptReportFileEncryptsInPlaceForTheServer) {
  RegistrySandbox registry;
  TempDir dir;
  const std::string path = dir.File("77.xml");
  const std::string plain = SampleReport(3000);
  WriteFileText(path, plain);
  ASSERT_TRUE(EncryptReportFile(path));
  std::string decrypted;
  std::string error;
  // The in-place file must decrypt back to the plain report, and no temporary may be left beside
  // it.
  ASSERT_TRUE(DecryptReport(ReadFileText(path), &decrypted, &error)) << error;
  EXPECT_EQ(decrypted, plain);
  EXPECT_EQ(DirectoryNames(dir.path()), std::vector<std::string>{"77.xml"});
}
