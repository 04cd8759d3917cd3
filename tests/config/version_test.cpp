/*
 * Tests reading the product version from the stamp in a library file, the two text forms it is
 * formatted into, and what the settings object reports about its own build.
 */
#include <gtest/gtest.h>

#include "config/settings.h"
#include "config/version_stamp.h"
#include "config/version_text.h"
#include "temp_dir.h"

TEST(Version, StampedVersionIsReadBackFromALibraryFile) {
  TempDir dir;
  // The first marker is followed by a zero byte instead of a version, so the reader has to go on
  // to the second marker; the explicit length keeps the embedded zero in the string.
  std::string library = std::string("\x7f" "ELF junk @(#)TRELLANE-PRODUCT-VERSION:\0 more", 44) +
                        "@(#)TRELLANE-PRODUCT-VERSION:3.4.707.16" + std::string(1, '\0') + "tail";
  WriteFileText(dir.File("station.so"), library);
  ProductVersion version;
  ASSERT_TRUE(ReadProductVersion(dir.File("station.so"), &version));
  EXPECT_EQ(FormatVersionText(version), "3.4.707.16");
  EXPECT_EQ(FormatDisplayVersion(&version), "Version 3.4.707.16");

  WriteFileText(dir.File("plain.so"), "no stamp here");
  EXPECT_FALSE(ReadProductVersion(dir.File("plain.so"), &version));
  EXPECT_FALSE(ReadProductVersion(dir.File("missing.so"), &version));
}

TEST(Version, DisplayTextPadsBuildNumbers) {
  ProductVersion version{1, 2, 5, 3};
  // The build is padded to three digits and the revision to two.
  EXPECT_EQ(FormatDisplayVersion(&version), "Version 1.2.005.03");
  EXPECT_EQ(FormatDisplayVersion(nullptr), "Version .");
}

TEST(Version, OwnTextsComeFromThisBuild) {
  CSettings settings;
  EXPECT_EQ(settings.GetTitleText(), "Trellane ");
  EXPECT_FALSE(settings.GetVersionText().empty());
  EXPECT_EQ(settings.GetDisplayVersion().rfind("Version ", 0), 0u);
}
