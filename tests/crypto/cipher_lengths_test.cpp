// The report's cipher texts for a table of lengths, pinned by length and
// checksum, so the Windows build (CryptoAPI) is held to the same bytes as
// this one (OpenSSL): the server decrypts what either sends. Needs nothing
// but the encryption service, so it builds on both targets.
#include <gtest/gtest.h>

#include <cinttypes>
#include <cstdio>

#include "crypto/encryption.h"
#include "crypto/report_key.h"
#include "report_samples.h"

namespace {

// FNV-1a, 64 bits: enough to tell two cipher texts apart, and portable.
std::string Checksum(const std::string& bytes) {
  uint64_t hash = 0xcbf29ce484222325ull;
  for (unsigned char c : bytes) {
    hash ^= c;
    hash *= 0x100000001b3ull;
  }
  char text[17];
  std::snprintf(text, sizeof text, "%016" PRIx64, hash);
  return text;
}

std::string Encrypt(uint32_t algorithm, const char* suffix, const char* passPhrase,
                    const std::string& plain) {
  CEncryption encryption;
  EXPECT_TRUE(encryption.Init(suffix, passPhrase, algorithm));
  std::string cipher;
  EXPECT_TRUE(encryption.EncryptString(plain, cipher)) << encryption.GetLastCryptError();
  return cipher;
}

TEST(CipherLengthsTest, ReportCipherTextsArePinned) {
  struct Case {
    size_t length;
    size_t cipherLength;
    const char* checksum;
  };
  const Case cases[] = {
      {0, 0, "cbf29ce484222325"},         {15, 16, "db7ceb1bd68d6fad"},
      {999, 1000, "54d658315a06ad42"},    {1000, 1000, "d5dbec3b158a7e80"},
      {1001, 1008, "1194727e330a9cf6"},   {2000, 2000, "5f5ebff3b201ca80"},
      {2001, 2008, "4ff59a823dfa8369"},   {12345, 12352, "9b4edbd58a0bab92"},
  };
  for (const Case& c : cases) {
    const std::string cipher =
        Encrypt(kReportAlgorithm, kReportContainerSuffix, kReportPassPhrase, SampleBytes(c.length));
    EXPECT_EQ(cipher.size(), c.cipherLength) << c.length;
    EXPECT_EQ(Checksum(cipher), c.checksum) << c.length;
  }
}

TEST(CipherLengthsTest, PasswordCipherTextIsPinned) {
  EXPECT_EQ(Checksum(Encrypt(CALG_RC4, "Vantor", "5kqwm2p", "s3cret-Pa55")), "3f132c06d8949615");
}

}  // namespace
