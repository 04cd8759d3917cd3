/*
 * Tests reading version text into four numeric parts and deciding whether a server version is
 * newer than the local one.
 */
#include <gtest/gtest.h>

#include "update/version_number.h"

namespace {

struct Comparison {
  const char* server;
  const char* local;
  bool newer;
};

TEST(VersionNumber, ComparesPartByPartAsNumbers) {
  const Comparison cases[] = {
      {"1.10.0.0", "1.9.9.9", true},   {"1.2.0.10", "1.2.0.9", true},  {"1.2", "1.2.0.0", false},
      {"1.2.0.0", "1.2", false},       {"1.1.9.9", "1.2.0.0", false},  {"2", "1.99.99.99", true},
      {"1.2.0.1", "1.2", true},        {"garbage", "0.0.0.0", false},  {"", "1.0.0.0", false},
      {"-1.5.0.0", "0.0.0.0", false},  {"1.2.3.4", "1.2.3.4", false},  {"1.2.3.4.9", "1.2.3.4", false},
  };
  for (const Comparison& c : cases) {
    EXPECT_EQ(IsNewerVersion(ScanVersionText(c.server), ScanVersionText(c.local)), c.newer)
        << c.server << " against " << c.local;
  }
}

TEST(VersionNumber, ScansLikeScanfAndStopsAtTheFirstMissingPart) {
  struct Scan {
    const char* text;
    VersionNumber parts;
  };
  // Scanning stops at the first part that does not read as a number, leaving it and later parts 0;
  // a part too large is capped at 2147483647.
  const Scan cases[] = {
      {"3.4.707.16", {3, 4, 707, 16}},     {"1.2", {1, 2, 0, 0}},         {" 7. 8.9.10\r", {7, 8, 9, 10}},
      {"5.x.3.3", {5, 0, 0, 0}},           {"v1.2.3.4", {0, 0, 0, 0}},    {"2.0.0.0 100% tested", {2, 0, 0, 0}},
      {"1..2.3", {1, 0, 0, 0}},            {"+4.-1.0.0", {4, -1, 0, 0}},  {"99999999999.1", {2147483647, 1, 0, 0}},
  };
  for (const Scan& c : cases) EXPECT_EQ(ScanVersionText(c.text), c.parts) << c.text;
}

}  // namespace
