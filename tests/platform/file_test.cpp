/*
 * Checks File behaviour around sharing and partial writes. A file open for writing refuses a
 * second open with a sharing violation until it is closed. A create-always open refused by another
 * handle leaves the content in place. WriteFileAtomically replaces whole files under each
 * Durability and fails for a missing directory, and AppendWhole takes back a write cut short by a
 * FileSizeLimit.
 */
#include <gtest/gtest.h>

#include "platform/errors.h"
#include "file_size_limit.h"
#include "platform/file.h"
#include "temp_dir.h"

using namespace platform;

TEST(File, ExclusiveOpenRefusesASecondExclusiveOpen) {
  TempDir dir;
  const std::string path = dir.File("Diagnostic0.buf");
  File first, second;
  ASSERT_TRUE(first.Open(path, File::Access::kWrite, File::Disposition::kCreateAlways));
  // The second open fails while the first handle is open, and the same open succeeds once that
  // handle is closed.
  EXPECT_FALSE(second.Open(path, File::Access::kWrite, File::Disposition::kOpenExisting));
  EXPECT_EQ(LastErrorCode(), kErrSharingViolation);
  first.Close();
  EXPECT_TRUE(second.Open(path, File::Access::kWrite, File::Disposition::kOpenExisting));
}

TEST(File, RefusedCreateDoesNotTruncate) {
  TempDir dir;
  const std::string path = dir.File("1234.xml");
  WriteFileText(path, "kept");
  File holder, other;
  ASSERT_TRUE(holder.Open(path, File::Access::kRead, File::Disposition::kOpenExisting));
  // The refusal must come before any truncation, so the file still reads kept afterwards.
  EXPECT_FALSE(other.Open(path, File::Access::kWrite, File::Disposition::kCreateAlways));
  holder.Close();  // on Windows the holder keeps every other reader out
  EXPECT_EQ(ReadFileText(path), "kept");
}

TEST(File, AtomicWriteReplacesWholeFiles) {
  for (Durability durability : {Durability::kDurable, Durability::kContentFirst, Durability::kAtomicOnly}) {
    // Each Durability gets a fresh directory, so every pass starts with no file.
    TempDir dir;
    const std::string path = dir.File("hive.reg");
    ASSERT_TRUE(WriteFileAtomically(path, "old", durability));
    ASSERT_TRUE(WriteFileAtomically(path, "new content", durability));
    EXPECT_EQ(ReadFileText(path), "new content");
    EXPECT_FALSE(WriteFileAtomically(dir.File("missing/dir/file"), "x", durability));
  }
}

TEST(File, AppendWholeTakesBackAWriteCutShort) {
  if (!kFileSizeLimitWorks) GTEST_SKIP() << "no file size limit here to stand in for a full disk";
  TempDir dir;
  const std::string path = dir.File("1234.xml");
  File report;
  ASSERT_TRUE(report.Open(path, File::Access::kWrite, File::Disposition::kCreateAlways));
  ASSERT_TRUE(report.AppendWhole("<File>"));
  {
    // Ten bytes in all leave four beyond the six already written, too few for the 20-byte row. The
    // failed append must leave the size at 6, and the limit ends with the block.
    FileSizeLimit full(10);
    EXPECT_FALSE(report.AppendWhole("<ROW>a long row</ROW>"));
    EXPECT_NE(LastErrorCode(), kErrSuccess);
    EXPECT_EQ(report.Size(), 6);
  }
  // Room again: the next element follows the last whole one, with no gap.
  ASSERT_TRUE(report.AppendWhole("</File>"));
  report.Close();
  EXPECT_EQ(ReadFileText(path), "<File></File>");
}
