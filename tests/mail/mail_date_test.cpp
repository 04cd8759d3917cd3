/*
 * Checks the mail Date helpers: turning a bias in minutes into an hours-and-minutes offset,
 * formatting a date with weekday, month name and signed four-digit offset, and reading the local
 * zone's offset through the C library under several TZ settings, restoring TZ afterwards.
 */
#include "mail/mail_date.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>

namespace {

TEST(MailDate, ZoneOffsetFromBiasGivesHoursAndMinutes) {
  const struct {
    int bias;
    int offset;
  } cases[] = {{300, -500}, {-330, 530}, {210, -330}, {0, 0}, {-60, 100}, {-345, 545}};
  for (const auto& c : cases) EXPECT_EQ(ZoneOffsetFromBias(c.bias), c.offset) << c.bias;
}

TEST(MailDate, FormatsDayMonthTimeAndSignedOffset) {
  const MailDateTime june{2007, 6, 5, 9, 5, 3, 120};
  EXPECT_EQ(FormatMailDate(june, -500), "Tue, 5 Jun 2007 9:05:03 -0500");
  EXPECT_EQ(FormatMailDate(june, 0), "Tue, 5 Jun 2007 9:05:03 -0000");
  EXPECT_EQ(FormatMailDate(june, 530), "Tue, 5 Jun 2007 9:05:03 +0530");
  EXPECT_EQ(FormatMailDate({2024, 2, 29, 23, 59, 59, 0}, 100), "Thu, 29 Feb 2024 23:59:59 +0100");
  EXPECT_EQ(FormatMailDate({1999, 12, 31, 0, 0, 0, 0}, -1000), "Fri, 31 Dec 1999 0:00:00 -1000");
}

// The local zone is read through the C library, which follows TZ.
class LocalZone : public testing::Test {
 protected:
  void SetUp() override {
    // The comma operator sets both the saved value and the flag, and only when TZ exists.
    if (const char* tz = std::getenv("TZ")) saved_ = tz, hadTz_ = true;
  }
  void TearDown() override {
    if (hadTz_) {
      setenv("TZ", saved_.c_str(), 1);
    } else {
      unsetenv("TZ");
    }
    // tzset makes the C library reread TZ, so later tests see the restored zone.
    tzset();
  }
  int OffsetIn(const char* zone) {
    setenv("TZ", zone, 1);
    tzset();
    // 12345 is a sentinel that no valid offset equals, so a call that never writes *offset fails
    // the check.
    int offset = 12345;
    LocalMailDateTime(&offset);
    return offset;
  }

 private:
  std::string saved_;
  bool hadTz_ = false;
};

TEST_F(LocalZone, OffsetFollowsTheLocalZone) {
  EXPECT_EQ(OffsetIn("EST5"), -500);
  EXPECT_EQ(OffsetIn("UTC0"), 0);
  EXPECT_EQ(OffsetIn("IST-5:30"), 530);
  // POSIX TZ offsets are positive to the west, so NST3:30 is 3:30 behind UTC and reads -330.
  EXPECT_EQ(OffsetIn("NST3:30"), -330);
}

}  // namespace
