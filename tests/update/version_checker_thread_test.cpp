// The checker's thread in this test program: the base name is this program's,
// the local version is the one the build stamped into it.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>

#include "config/settings.h"
#include "platform/file.h"
#include "registry_sandbox.h"
#include "temp_dir.h"
#include "update/update_files.h"
#include "update/update_server.h"
#include "update/version_checker.h"
#include "update_test_support.h"

namespace {

using Clock = std::chrono::steady_clock;

class VersionCheckerThread : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(localVersion_.empty());
    WriteFileText(served_.File(VersionFileName(base_)), "999.0.0.0\n");
  }

  void Serve(const std::string& newLibrary, const UpdateServerOptions& options = {}) {
    WriteFileText(served_.File(NewLibraryFileName(base_)), newLibrary);
    ASSERT_TRUE(server_.Start(served_.path(), options));
    ASSERT_TRUE(TheSettings().WriteRegString(kSectionNone, kUpdateServerValue, server_.Address()));
  }

  bool Has(const std::string& name) const { return platform::FileExists(here_.File(name)); }
  int64_t PartialSize() const { return platform::FileSize(here_.File(PartialDownloadName(newName_))); }

  // Read before the directory changes: the settings object keeps it, and a
  // program started by a relative path finds its own file only from where
  // it was started.
  const std::string localVersion_ = TheSettings().GetVersionText();
  RegistrySandbox sandbox_;
  TempDir here_;
  TempDir served_;
  CurrentDirectoryScope inHere_{here_.path()};
  UpdateServer server_;
  const std::string base_ = UpdateBaseName();
  const std::string newName_ = NewLibraryFileName(base_);
};

TEST_F(VersionCheckerThread, ChecksAtOnceWhenStarted) {
  const std::string newLibrary = StampedLibrary("999.0.0.0");
  Serve(newLibrary);
  platform::ManualResetEvent newVersion;
  CVersionChecker checker;
  auto started = Clock::now();
  ASSERT_TRUE(checker.Start(newVersion));
  // Far below the 10-minute interval: the first check does not wait for it.
  ASSERT_TRUE(newVersion.Wait(30000));
  std::printf("first check downloaded after %lld ms\n",
              static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - started).count()));
  EXPECT_EQ(ReadFileText(here_.File(newName_)), newLibrary);
  EXPECT_TRUE(checker.Stop());
}

TEST_F(VersionCheckerThread, StopDuringALongTransferDoesNotWaitForIt) {
  // 4 MB at 64 KB a second would take a minute.
  UpdateServerOptions slow;
  slow.bytesPerSecond = 64 * 1024;
  Serve(StampedLibrary("999.0.0.0", 4 * 1024 * 1024), slow);
  platform::ManualResetEvent newVersion;
  CVersionChecker checker;
  ASSERT_TRUE(checker.Start(newVersion));
  auto deadline = Clock::now() + std::chrono::seconds(30);
  while (PartialSize() <= 0 && Clock::now() < deadline) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  ASSERT_GT(PartialSize(), 0) << "the transfer never began";

  auto stopping = Clock::now();
  EXPECT_TRUE(checker.Stop());
  auto waited = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - stopping).count();
  std::printf("Stop during the transfer returned after %lld ms\n", static_cast<long long>(waited));
  EXPECT_LT(waited, CVersionChecker::kStopWaitMs);
  EXPECT_FALSE(newVersion.IsSet());
  EXPECT_FALSE(Has(newName_));
  EXPECT_FALSE(Has(PartialDownloadName(newName_)));
}

TEST_F(VersionCheckerThread, ABrokenTransferLeavesNoNewFile) {
  // The server resets the download's data connection before the client has
  // accepted it, and Wine's FtpOpenFile then writes through a null file
  // object (its ftp.c), ending the program instead of failing the open.
  if (RunningUnderWine()) GTEST_SKIP() << "Wine's FtpOpenFile crashes on a data connection reset before it is accepted";
  UpdateServerOptions vanishing;
  vanishing.vanishAfter = 256 * 1024;
  Serve(StampedLibrary("999.0.0.0", 1024 * 1024), vanishing);
  CVersionChecker checker;
  EXPECT_FALSE(checker.CheckForNewVersion());
  EXPECT_FALSE(Has(newName_));
  EXPECT_FALSE(Has(PartialDownloadName(newName_)));
}

}  // namespace
