/*
 * Checks which server addresses are accepted and how request paths are joined to them. A setting
 * is trimmed and parsed into a base, and absolute paths are then resolved against it.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "server/FriendsConfig.hpp"

namespace nappaw {
namespace {

TEST(ServerURL, AbsolutePathsReplaceTheBasePathAndKeepTheirQuery) {
    const auto base = ServerURL::parse("HTTPS://api.example.test:8443/some/base?x=1#frag");
    ASSERT_TRUE(base.has_value());
    // Scheme, host and port come from the base, with the scheme in lower case; its path, query and
    // fragment are dropped.
    EXPECT_EQ(base->resolving("/v1/me")->text(), "https://api.example.test:8443/v1/me");
    EXPECT_EQ(base->resolving("/v1/inbox?after=42")->text(), "https://api.example.test:8443/v1/inbox?after=42");
    // ".." removes "a" and "." vanishes, leaving /v1/b/c.
    EXPECT_EQ(base->resolving("/v1/a/../b/./c")->text(), "https://api.example.test:8443/v1/b/c");
    // "//other.example/x" would name another host, so it must not resolve; the last but one is a
    // raw non-ASCII letter.
    for (const char* bad : {"v1/me", "//other.example/x", "/a b", "/a#b", "/%zz", "/\xc3\xa9", ""})
        EXPECT_FALSE(base->resolving(bad).has_value()) << bad;
}

TEST(ServerURL, OnlyHttpAndHttpsWithAHostParse) {
    for (const char* bad : {"", "ftp://x.test", "https://", "x.test/v1", "https://a b.test"})
        EXPECT_FALSE(ServerURL::parse(bad).has_value()) << bad;
    EXPECT_EQ(ServerURL::parse("http://127.0.0.1:9")->text(), "http://127.0.0.1:9/");
}

TEST(FriendsConfig, TheSettingIsTrimmedAndEmptyMeansNotConfigured) {
    EXPECT_EQ(FriendsConfig::baseURLFromSetting(" \n https://api.example.test/root \n")->text(),
              "https://api.example.test/root");
    EXPECT_FALSE(FriendsConfig::baseURLFromSetting("  \n").has_value());
    EXPECT_FALSE(FriendsConfig::baseURLFromSetting("not a url").has_value());

    // The build's setting alone: the environment cannot move the server.
    ::setenv("LUMARO_SERVER_BASE_URL", "http://127.0.0.1:4567", 1);
    // Holds although the variable set above names a different server.
    EXPECT_EQ(FriendsConfig::defaultBaseURL(), FriendsConfig::baseURLFromSetting(LUMARO_TEST_BUILD_BASE_URL));
    EXPECT_EQ(FriendsConfig::production().baseURL, FriendsConfig::defaultBaseURL());
    EXPECT_EQ(FriendsConfig::production().environment, "production");
    ::unsetenv("LUMARO_SERVER_BASE_URL");
}

}  // namespace
}  // namespace nappaw
