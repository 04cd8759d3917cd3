// The key rules and the cipher core against published and independently
// computed values.
#include <gtest/gtest.h>

#include "crypto/crypto_codes.h"
#include "platform/posix/cipher_openssl_chunk.h"
#include "platform/posix/cipher_openssl_key.h"
#include "reference_cipher.h"

using platform::openssl::ChunkCipher;

namespace {

// Gives Process 8 spare bytes beyond the data as room for padding on the final chunk, passes the
// data length and the full capacity, then cuts the string to the length Process reports.
std::string Transform(ChunkCipher& cipher, std::string data, bool final) {
  data.resize(data.size() + 8);
  size_t result = 0;
  const uint32_t error =
      cipher.Process(reinterpret_cast<unsigned char*>(data.data()), data.size() - 8, data.size(),
                     final, &result);
  EXPECT_EQ(error, 0u);
  data.resize(result);
  return data;
}

}  // namespace

TEST(CipherTest, Rc4FortyBitKeyWithZeroSaltMatchesPublishedVector) {
  ChunkCipher cipher;
  // A 5-byte key padded with 11 zero bytes to 16 bytes, the same shape DeriveKey gives the RC4 and
  // RC2 keys below.
  ASSERT_EQ(cipher.Start(CALG_RC4, FromHex("7340e6e274") + std::string(11, '\0'),
                         ChunkCipher::Direction::kEncrypt),
            0u);
  std::string plain;
  // The plain text is the bytes 0 to 31.
  for (int i = 0; i < 32; ++i) plain += static_cast<char>(i);
  EXPECT_EQ(Hex(Transform(cipher, plain, true)),
            "2659de2444fa369c110cbb9db6a2bd24042ee3ba7276f3278dd5b42f56cff8c9");
}

TEST(CipherTest, TripleDesKeyIsTheExpandedDigest) {
  std::string key;
  uint32_t error = 0;
  ASSERT_TRUE(platform::openssl::DeriveKey(CALG_3DES, "7tolmarvinc7", &key, &error));
  // The 24-byte key is checked against a fixed value and against the reference implementation.
  EXPECT_EQ(Hex(key), "4c56377e17516e803e886cc1de53a43834976b7d358a184d");
  EXPECT_EQ(key, ReferenceTripleDesKey("7tolmarvinc7"));
}

TEST(CipherTest, BaseProviderKeysAreFiveDigestBytesAndElevenZeroBytes) {
  for (uint32_t algorithm : {CALG_RC4, CALG_RC2}) {
    std::string key;
    uint32_t error = 0;
    ASSERT_TRUE(platform::openssl::DeriveKey(algorithm, "5kqwm2p", &key, &error));
    // MD5("5kqwm2p") begins 85 81 31 11 a4.
    EXPECT_EQ(Hex(key), "85813111a4" + std::string(22, '0'));
  }
}

TEST(CipherTest, BlockCipherRejectsAPartialBlockBeforeTheFinalChunk) {
  std::string key;
  uint32_t error = 0;
  ASSERT_TRUE(platform::openssl::DeriveKey(CALG_3DES, "x", &key, &error));
  ChunkCipher cipher;
  ASSERT_EQ(cipher.Start(CALG_3DES, key, ChunkCipher::Direction::kEncrypt), 0u);
  unsigned char buffer[16] = {};
  size_t result = 0;
  // 5 bytes is not a multiple of the 3DES block of 8 and final is false, so Process must refuse
  // with kNteBadData.
  EXPECT_EQ(cipher.Process(buffer, 5, sizeof buffer, false, &result), kNteBadData);
}
