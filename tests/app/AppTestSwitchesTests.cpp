#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include <string.h>

#include "app/AppTestSwitches.hpp"
#include "support/BuildTree.hpp"
#include "support/ScopedEnvironment.hpp"

namespace nappaw {
namespace {

using testing::ScopedEnvironment;

// Every switch the end-to-end scenarios set, at a value the test build would act on.
struct Switch {
    const char* name;
    const char* value;
};
constexpr Switch kSwitches[] = {
    {"LUMARO_SERVER_BASE_URL", "http://127.0.0.1:4567"},
    {"LUMARO_RESOURCES", "/tmp"},
    {"LUMARO_FESTIVAL_CALENDAR", "off"},
    {"LUMARO_TYPING_CLIMB", "always"},
    {"LUMARO_DESKTOP_PLAYS", "always"},
    {"LUMARO_SCAN_TIME", "wide"},
    {"LUMARO_REMINDER_MINUTE_SECONDS", "0.2"},
};

std::string readWhole(const std::filesystem::path& path) {
    std::error_code ec;
    const auto size = std::filesystem::file_size(path, ec);
    if (ec) return {};
    std::string bytes(size, '\0');
    std::ifstream in(path, std::ios::binary);
    in.read(bytes.data(), static_cast<std::streamsize>(size));
    bytes.resize(static_cast<std::size_t>(in.gcount()));
    return bytes;
}

// glibc's search, quick over a binary of tens of megabytes in an unoptimised test.
bool holds(const std::string& haystack, std::string_view needle) {
    return ::memmem(haystack.data(), haystack.size(), needle.data(), needle.size()) != nullptr;
}

TEST(AppTestSwitches, TheAppUsersRunIgnoresEverySwitchInItsEnvironment) {
    ScopedEnvironment server(kSwitches[0].name, kSwitches[0].value);
    ScopedEnvironment resources(kSwitches[1].name, kSwitches[1].value);
    ScopedEnvironment festival(kSwitches[2].name, kSwitches[2].value);
    ScopedEnvironment climb(kSwitches[3].name, kSwitches[3].value);
    ScopedEnvironment plays(kSwitches[4].name, kSwitches[4].value);
    ScopedEnvironment scanTime(kSwitches[5].name, kSwitches[5].value);
    ScopedEnvironment minute(kSwitches[6].name, kSwitches[6].value);

    EXPECT_FALSE(appReadsTestSwitches());
    const AppTestSwitches read = readAppTestSwitches();
    EXPECT_EQ(read, AppTestSwitches{});
    EXPECT_FALSE(read.serverBaseURL.has_value());
    EXPECT_FALSE(read.resourceFolder.has_value());
    EXPECT_FALSE(read.reminderMinuteSeconds.has_value());
}

// A name the binary does not hold is one it cannot look up, wherever its code is: the app
// users run holds none of them, and the test build, from the same parts, holds every one
// (so the search finds what it looks for).
TEST(AppTestSwitches, TheAppUsersRunHoldsNoSwitchNameAndTheTestBuildHoldsThemAll) {
    const std::string appPath = testsupport::inBuildTree(LUMARO_APP_BINARY_IN_TREE);
    const std::string testingPath = testsupport::inBuildTree(LUMARO_APP_TESTING_BINARY_IN_TREE);
    const std::string app = readWhole(appPath);
    const std::string testing = readWhole(testingPath);
    ASSERT_GT(app.size(), 1'000'000u) << appPath;
    ASSERT_GT(testing.size(), 1'000'000u) << testingPath;
    for (const Switch& s : kSwitches) {
        EXPECT_FALSE(holds(app, s.name)) << s.name << " is in " << appPath;
        EXPECT_TRUE(holds(testing, s.name)) << s.name << " is not in " << testingPath;
    }
}

}  // namespace
}  // namespace nappaw
