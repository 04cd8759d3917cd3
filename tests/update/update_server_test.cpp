/*
 * Checks which server strings count as a plain host with an optional port, and how the version
 * checker takes its server from the registry value, falling back to the default host when the
 * value is missing or not plain.
 */
#include <gtest/gtest.h>

#include "config/server_defaults.h"
#include "config/settings.h"
#include "registry_sandbox.h"
#include "update/update_server.h"
#include "update/version_checker.h"

namespace {

// A bracketed IPv6 host is plain with or without a port; an empty or non-numeric port, port 0 or
// 65536, a scheme, a user part, a path or a space makes an address not plain.
TEST(UpdateServer, AcceptsOnlyAHostWithAnOptionalPort) {
  const struct {
    const char* address;
    bool plain;
  } cases[] = {
      {"updates.example", true},      {"127.0.0.1:2121", true},     {"[::1]:2121", true},
      {"[::1]", true},                {"host_name-1.example", true}, {"", false},
      {"host:", false},               {"host:0", false},            {"host:65536", false},
      {"host:21x", false},            {"user@host", false},         {"host/dir", false},
      {"host name", false},           {":21", false},               {"[::1]x", false},
      {"ftp://host", false},
  };
  for (const auto& c : cases) EXPECT_EQ(IsPlainServerAddress(c.address), c.plain) << c.address;
}

TEST(UpdateServer, RegistryValueNamesTheServerElseTheDefaultHost) {
  RegistrySandbox sandbox;
  EXPECT_EQ(CVersionChecker().Server(), kDefaultServerHost);
  ASSERT_TRUE(TheSettings().WriteRegString(kSectionNone, kUpdateServerValue, "127.0.0.1:2121"));
  EXPECT_EQ(CVersionChecker().Server(), "127.0.0.1:2121");
  // A value that is not a plain address leaves the default in place.
  ASSERT_TRUE(TheSettings().WriteRegString(kSectionNone, kUpdateServerValue, "ftp://elsewhere/x"));
  // The fallback is the default host, not the plain value written before it.
  EXPECT_EQ(CVersionChecker().Server(), kDefaultServerHost);
}

}  // namespace
