/*
 * Checks the platform's error codes and texts. On POSIX, errno values must read as Windows-style
 * codes with the Windows wording, several errno values sharing one code. An errno with no
 * counterpart gets kErrErrnoBase plus the errno and the system's own text, distinct from every
 * listed Windows code. Windows codes must carry their system texts, and failed File operations
 * must leave the matching code in LastErrorCode, with a full disk reproduced through
 * FileSizeLimit.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

#include "file_size_limit.h"
#include "platform/errors.h"
#include "platform/file.h"
#include "registry_sandbox.h"
#ifndef _WIN32
#include "platform/posix/errno_code.h"
#endif
#include "temp_dir.h"

using namespace platform;

namespace {

// Shared by the three errno values that map to a full disk and by the file test, whose failed
// write must report this same text.
const char kDiskFullText[] = "There is not enough space on the disk.";

#ifndef _WIN32
// errno and its translation belong to the POSIX platform.
TEST(ErrorCodes, ErrnoValuesReadAsTheirWindowsCodeAndText) {
  struct Case {
    int error;
    long code;
    const char* message;
  };
  // 0 reads as success. EACCES and EPERM both read as access denied, ENOSPC, EDQUOT and EFBIG all
  // read as a full disk, and ETXTBSY reads as a sharing violation.
  const Case cases[] = {
      {0, kErrSuccess, "The operation completed successfully."},
      {ENOENT, kErrFileNotFound, "The system cannot find the file specified."},
      {ENOTDIR, kErrPathNotFound, "The system cannot find the path specified."},
      {EACCES, kErrAccessDenied, "Access is denied."},
      {EPERM, kErrAccessDenied, "Access is denied."},
      {ENOSPC, kErrDiskFull, kDiskFullText},
      {EDQUOT, kErrDiskFull, kDiskFullText},
      {EFBIG, kErrDiskFull, kDiskFullText},
      {EEXIST, kErrAlreadyExists, "Cannot create a file when that file already exists."},
      {EINVAL, kErrInvalidParameter, "The parameter is incorrect."},
      {ETXTBSY, kErrSharingViolation,
       "The process cannot access the file because it is being used by another process."},
      {EBADF, kErrInvalidHandle, "The handle is invalid."},
      // No Windows counterpart: a code of its own, with the system's text.
      {EIO, kErrErrnoBase + EIO, std::strerror(EIO)},
      {EHOSTDOWN, kErrErrnoBase + EHOSTDOWN, std::strerror(EHOSTDOWN)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.error);
    EXPECT_EQ(CodeFromErrno(c.error), c.code);
    EXPECT_EQ(ErrorMessage(CodeFromErrno(c.error)), c.message);
  }
}

TEST(ErrorCodes, UnmappedErrnoValuesCollideWithNoWindowsCode) {
  const long windowsCodes[] = {kErrFileNotFound, kErrPathNotFound, kErrAccessDenied, kErrInvalidHandle,
                               kErrInvalidData, kErrSharingViolation, kErrHandleEof, kErrDiskFull,
                               kErrInvalidParameter, kErrMoreData, kErrTimeout, kErrKeyDeleted};
  // None of these errno values may translate into a code in the list, so an unmapped failure is
  // never mistaken for a known one.
  for (int error : {EIO, ESRCH, EUSERS, EHOSTDOWN, ENXIO}) {
    SCOPED_TRACE(error);
    for (long code : windowsCodes) EXPECT_NE(CodeFromErrno(error), code);
  }
  // The text must also differ from the access-denied text.
  EXPECT_NE(ErrorMessage(CodeFromErrno(EIO)), ErrorMessage(kErrAccessDenied));
}
#endif

TEST(ErrorCodes, EveryWindowsCodeHasItsSystemText) {
  // Skipped where RunningUnderWine() holds, since the texts there are worded differently.
  if (RunningUnderWine()) GTEST_SKIP() << "Wine's message table words these texts differently from Windows";
  struct Case {
    long code;
    const char* message;
  };
  const Case cases[] = {
      {kErrInvalidData, "The data is invalid."},
      {kErrHandleEof, "Reached the end of the file."},
      {kErrHandleDiskFull, "The disk is full."},
      {kErrFileExists, "The file exists."},
      {kErrNotEnoughMemory, "Not enough memory resources are available to process this command."},
      {kErrInsufficientBuffer, "The data area passed to a system call is too small."},
      {kErrMoreData, "More data is available."},
      {kErrNoMoreItems, "No more data is available."},
      {kErrTimeout, "This operation returned because the timeout period expired."},
      {kErrRegistryCorrupt, "The configuration registry database is corrupt."},
      {kErrKeyDeleted, "Illegal operation attempted on a registry key that has been marked for deletion."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    EXPECT_EQ(ErrorMessage(c.code), c.message);
  }
  // Only the start of this text is checked: rfind at position 0 finds the prefix only when the
  // text begins with it.
  EXPECT_EQ(ErrorMessage(kErrRegistryIoFailed).rfind("An I/O operation initiated by the registry failed", 0), 0u);
}

TEST(ErrorCodes, FileFailuresReportTheWindowsCode) {
  TempDir dir;
  const std::string blocker = dir.File("plain");
  WriteFileText(blocker, "x");
  File file;
  EXPECT_FALSE(file.Open(dir.File("missing.xml"), File::Access::kRead, File::Disposition::kOpenExisting));
  EXPECT_EQ(LastErrorCode(), kErrFileNotFound);
  // A path that runs through a regular file as if it were a directory must read as path not found,
  // not file not found.
  EXPECT_FALSE(file.Open(blocker + "/inner.xml", File::Access::kRead, File::Disposition::kOpenExisting));
  EXPECT_EQ(LastErrorCode(), kErrPathNotFound);

  // The rest needs FileSizeLimit, which caps the file size for as long as the object lives; a cap
  // of 4 bytes makes the 20-byte write fail.
  if (!kFileSizeLimitWorks) GTEST_SKIP() << "no file size limit here to stand in for a full disk";
  ASSERT_TRUE(file.Open(dir.File("1234.xml"), File::Access::kWrite, File::Disposition::kCreateAlways));
  FileSizeLimit full(4);
  EXPECT_FALSE(file.Write(std::string("more than four bytes")));
  EXPECT_EQ(LastErrorCode(), kErrDiskFull);
  EXPECT_EQ(ErrorMessage(LastErrorCode()), kDiskFullText);
}

}  // namespace
