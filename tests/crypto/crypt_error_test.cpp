// The one place that tells a system error from a cipher error, which both the
// report cycle's log line and the report tool rely on.
#include <gtest/gtest.h>

#include "crypto/crypt_error.h"
#include "crypto/crypto_codes.h"
#include "crypto/report_file_encryption.h"
#include "platform/errors.h"
#include "temp_dir.h"

namespace {

TEST(CryptErrorTest, SystemCodesHaveTheSystemMessageAndCipherCodesNone) {
  struct Case {
    uint32_t code;
    bool system;
  };
  const Case cases[] = {
      {static_cast<uint32_t>(platform::kErrFileNotFound), true},
      {static_cast<uint32_t>(platform::kErrDiskFull), true},
      {static_cast<uint32_t>(platform::kErrSharingViolation), true},
      {kNteBadData, false},
      {kNteProviderDllFail, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    const std::string described = DescribeCryptError(c.code);
    if (c.system) {
      EXPECT_FALSE(described.empty());
      EXPECT_EQ(described, platform::ErrorMessage(static_cast<long>(c.code)));
    } else {
      EXPECT_EQ(described, "");
    }
  }
}

TEST(CryptErrorTest, FailedReportFileEncryptionGivesTheReasonsCode) {
  TempDir dir;
  uint32_t error = 0;
  EXPECT_FALSE(EncryptReportFile(dir.File("none.xml"), &error));
  EXPECT_EQ(error, static_cast<uint32_t>(platform::kErrFileNotFound));
  EXPECT_FALSE(DescribeCryptError(error).empty());
}

}  // namespace
