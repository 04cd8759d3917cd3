// Windows: the product version is read from a DLL's version resource.
#include <gtest/gtest.h>

#include "common/strformat.h"
#include "config/version_stamp.h"
#include "platform/paths.h"

TEST(VersionResource, ProductVersionIsReadFromTheDllsResource) {
  const std::string dll = platform::WithTrailingSeparator(platform::DirectoryOf(platform::ExecutablePath())) +
                          "version_probe.dll";
  ProductVersion version {};
  ASSERT_TRUE(ReadProductVersion(dll, &version));
  EXPECT_EQ(StrFormat("%u.%u.%u.%u", version[0], version[1], version[2], version[3]), TRELLANE_VERSION);
}
