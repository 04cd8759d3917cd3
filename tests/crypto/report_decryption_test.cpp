// DecryptReport tells padded from unpadded whole chunks and names bad input.
#include <gtest/gtest.h>

#include "crypto/encryption.h"
#include "crypto/report_decryption.h"
#include "crypto/report_key.h"
#include "report_samples.h"

namespace {

// A failure is recorded without stopping the test, and the caller then works on whatever came out.
std::string Encrypt(const std::string& plain) {
  CEncryption encryption;
  EXPECT_TRUE(encryption.Init(kReportContainerSuffix, kReportPassPhrase, kReportAlgorithm));
  std::string cipher;
  EXPECT_TRUE(encryption.EncryptString(plain, cipher));
  return cipher;
}

}  // namespace

TEST(ReportDecryptionTest, RoundTripForEveryChunkingCase) {
  // 993, 999 and 1000 all encrypt to 1000 bytes, and 1999 and 2000 both encrypt to 2000.
  // DecryptReport must therefore tell a padded last chunk from an unpadded whole one.
  for (size_t length : {993u, 999u, 1000u, 1001u, 1999u, 2000u, 2001u}) {
    SCOPED_TRACE(length);
    const std::string plain = SampleReport(length);
    std::string decrypted;
    std::string error;
    ASSERT_TRUE(DecryptReport(Encrypt(plain), &decrypted, &error)) << error;
    EXPECT_EQ(decrypted, plain);
  }
}

TEST(ReportDecryptionTest, BadInputIsNamed) {
  std::string badPadding = Encrypt(SampleReport(1001));
  badPadding[badPadding.size() - 9] = static_cast<char>(badPadding[badPadding.size() - 9] ^ 0xF0);
  // The last two cases decrypt cleanly but fail the report shape. badPadding spoils the final
  // padding byte through the CBC chain.
  const struct {
    std::string cipher;
    const char* message;
  } cases[] = {
      {"", "empty"},
      {SampleBytes(13), "not a whole number of 8-byte blocks"},
      {badPadding, "bad padding"},
      {Encrypt("hello, not a report"), "not a report"},
      {Encrypt(SampleBytes(1000)), "not a report"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    // Pre-filled so the check can show that a failure leaves the output as it was.
    std::string plain = "untouched";
    std::string error;
    EXPECT_FALSE(DecryptReport(c.cipher, &plain, &error));
    EXPECT_NE(error.find(c.message), std::string::npos) << error;
    EXPECT_EQ(plain, "untouched");
  }
}
