// CEncryption on strings: the chunking, the padding rule and the algorithm table.
#include <gtest/gtest.h>

#include "crypto/encryption.h"
#include "crypto/report_key.h"
#include "reference_cipher.h"
#include "report_samples.h"

namespace {

// The output starts as "old content", so the callers' length and byte checks also show that
// EncryptString replaces the string rather than appending to it. EXPECT is used because a fatal
// gtest assertion needs a function that returns void.
std::string EncryptReportText(const std::string& plain) {
  CEncryption encryption;
  EXPECT_TRUE(encryption.Init(kReportContainerSuffix, kReportPassPhrase, kReportAlgorithm));
  std::string cipher = "old content";
  EXPECT_TRUE(encryption.EncryptString(plain, cipher));
  return cipher;
}

std::string DecryptReportText(const std::string& cipher) {
  CEncryption encryption;
  EXPECT_TRUE(encryption.Init(kReportContainerSuffix, kReportPassPhrase, kReportAlgorithm));
  std::string plain;
  EXPECT_TRUE(encryption.DecryptString(cipher, plain));
  return plain;
}

}  // namespace

// The 15-byte text is shorter than one chunk, so it gets one padding byte and encrypts to a single
// 16-byte block, which is 32 hex digits.
TEST(EncryptionStringTest, PinnedReportCipherText) {
  // Computed with: openssl enc -des-ede3-cbc -K 4c56...184d -iv 0
  EXPECT_EQ(Hex(EncryptReportText("<File>\r\n</File>")), "d12335391115a6f73d5cc67efc6f6816");
}

// A padding block follows only a short last chunk.
TEST(EncryptionStringTest, TripleDesLengthsAndCipherTextsPerChunking) {
  // Worked cases: 8 bytes is a short chunk, so a whole 8-byte padding block follows, giving 16.
  // 1000 is a whole chunk and stays 1000. 1001 is one chunk plus one byte padded to 8, giving
  // 1008. 0 gives 0.
  const struct {
    size_t plain;
    size_t cipher;
  } cases[] = {{0, 0},       {1, 8},       {8, 16},      {999, 1000},
               {1000, 1000}, {1001, 1008}, {2000, 2000}, {2001, 2008}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.plain);
    // SampleReport needs at least 127 bytes, so the short lengths use SampleBytes.
    const std::string plain = c.plain < 200 ? SampleBytes(c.plain) : SampleReport(c.plain);
    const std::string cipher = EncryptReportText(plain);
    EXPECT_EQ(cipher.size(), c.cipher);
    EXPECT_EQ(cipher, ReferenceTripleDesEncrypt(kReportPassPhrase, plain));
    // Whole chunks decrypt without the final flag, so the padding of a plain
    // text just short of a whole chunk stays on.
    const std::string padding = c.plain == 999 ? std::string(1, '\x01') : std::string();
    EXPECT_EQ(DecryptReportText(cipher), plain + padding);
  }
}

TEST(EncryptionStringTest, Rc4AndRc2RoundTripAcrossChunks) {
  const std::string plain = SampleBytes(2001);
  for (uint32_t algorithm : {CALG_RC4, CALG_RC2}) {
    SCOPED_TRACE(algorithm);
    CEncryption encryption;
    ASSERT_TRUE(encryption.Init("Test", "pass", algorithm));
    std::string cipher;
    ASSERT_TRUE(encryption.EncryptString(plain, cipher));
    // RC4 is a stream cipher and keeps all 2001 bytes. RC2 pads the last one-byte chunk to an
    // 8-byte block, giving 2008.
    EXPECT_EQ(cipher.size(), algorithm == CALG_RC4 ? 2001u : 2008u);
    EXPECT_NE(cipher.substr(0, 100), plain.substr(0, 100));
    std::string back;
    ASSERT_TRUE(encryption.DecryptString(cipher, back));
    EXPECT_EQ(back, plain);
  }
}

TEST(EncryptionStringTest, AlgorithmTable) {
  const struct {
    uint32_t given;
    uint32_t algorithm;
    const char* provider;
    int block;
  } cases[] = {
      {CALG_RC2, CALG_RC2, "Microsoft Base Cryptographic Provider v1.0", 8},
      {CALG_3DES, CALG_3DES, "Microsoft Enhanced Cryptographic Provider v1.0", 8},
      {CALG_RC4, CALG_RC4, "Microsoft Base Cryptographic Provider v1.0", 1},
      {CALG_MD5, CALG_RC4, "Microsoft Base Cryptographic Provider v1.0", 1},
  };
  for (const auto& c : cases) {
    CEncryption encryption;
    // Setting 3DES first makes each case start from a non-default algorithm. CALG_MD5 is not a
    // cipher and comes back as RC4.
    encryption.SetAlgorithm(CALG_3DES);
    encryption.SetAlgorithm(c.given);
    EXPECT_EQ(encryption.Algorithm(), c.algorithm);
    EXPECT_EQ(encryption.ProviderName(), c.provider);
    EXPECT_EQ(encryption.BlockLength(), c.block);
  }
  CEncryption fresh;
  EXPECT_EQ(fresh.Algorithm(), CALG_RC4);
  EXPECT_EQ(fresh.GetLastCryptError(), 0u);
}

TEST(EncryptionStringTest, DecryptingBrokenTripleDesFailsWithBadData) {
  std::string cipher = EncryptReportText(SampleReport(1001));
  // 1001 bytes encrypt to 1008, so cutting to 1005 leaves a partial block. In badPadding, index
  // 999 is the last byte of the second-to-last block, so the last of the seven 0x07 padding bytes
  // decrypts as 0xF7.
  std::string truncated = cipher.substr(0, 1005);
  std::string badPadding = cipher;
  // Flips the last plain byte, a padding byte, through the CBC chain.
  badPadding[badPadding.size() - 9] = static_cast<char>(badPadding[badPadding.size() - 9] ^ 0xF0);
  for (const std::string& broken : {truncated, badPadding}) {
    CEncryption encryption;
    ASSERT_TRUE(encryption.Init(kReportContainerSuffix, kReportPassPhrase, kReportAlgorithm));
    std::string plain;
    EXPECT_FALSE(encryption.DecryptString(broken, plain));
    EXPECT_EQ(encryption.GetLastCryptError(), kNteBadData);
  }
}
