// The stored SMTP password: RC4, as long as the password, no encoding.
#include <gtest/gtest.h>

#include "crypto/smtp_password.h"
#include "reference_cipher.h"

TEST(SmtpPasswordTest, ThreeBytePasswordIsStoredAsThreeBytes) {
  // Computed with: openssl enc -rc4 -K 85813111a4 followed by 11 zero bytes.
  const std::string stored = EncryptSmtpPassword("abc");
  EXPECT_EQ(Hex(stored), "a197bf");
  EXPECT_EQ(DecryptSmtpPassword(stored), "abc");
}

TEST(SmtpPasswordTest, LongPasswordRoundTripsAndEmptyStaysEmpty) {
  const std::string password(300, 'p');
  EXPECT_EQ(EncryptSmtpPassword(password).size(), 300u);
  EXPECT_EQ(DecryptSmtpPassword(EncryptSmtpPassword(password)), password);
  EXPECT_EQ(EncryptSmtpPassword(""), "");
  EXPECT_EQ(DecryptSmtpPassword(""), "");
}

TEST(SmtpPasswordTest, DecryptedTextEndsAtItsFirstZeroByte) {
  EXPECT_EQ(DecryptSmtpPassword(EncryptSmtpPassword(std::string("ab\0cd", 5))), "ab");
}
