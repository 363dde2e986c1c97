/*
 * Checks how the name of the shared settings suite is chosen and where that suite then keeps its
 * values. A configured name first passes a rule that refuses empty text and unfilled build
 * variables. The suites object then opens a JSON file of that name beside the standard suite, or
 * hands out the standard suite itself when the name cannot be used.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "base/Defaults.hpp"
#include "wellness/AppGroupSuite.hpp"
#include "wellness/core/WellnessCoreSupport.hpp"

using namespace nappaw;
using nlohmann::json;
using wellness_test::ScratchFolder;

namespace {

// Just the two characters "$(" side by side mark an unfilled variable, wherever they stand. With a
// space between them the name passes, and it is returned with its leading space untouched.
TEST(AppGroupSuiteName, FollowsTheConfiguredValue) {
    struct Case {
        std::optional<std::string_view> configured;
        std::optional<std::string> expected;
    };
    const Case cases[] = {
        {std::nullopt, std::nullopt},
        {"", std::nullopt},
        {"$(LUMARO_APP_GROUP)", std::nullopt},
        {"group.$(TEAM).lumaro", std::nullopt},
        {"lumaro.group", "lumaro.group"},
        {" spaced $ ( name", " spaced $ ( name"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(appGroupSuiteNameFrom(c.configured), c.expected) << c.configured.value_or("<none>");
    }
}

TEST(AppGroupSuiteName, ThisBuildsNameFollowsTheRuleOnce) {
    const auto& name = appGroupSuiteName();
    // A build may have no name at all, so the rule is checked when there is one.
    if (name) {
        EXPECT_FALSE(name->empty());
        EXPECT_EQ(name->find("$("), std::string::npos);
    }
    // Equal addresses show that the name is worked out once and then shared by reference.
    EXPECT_EQ(&appGroupSuiteName(), &name);
}

TEST(AppGroupSuite, IsAFileBesideTheStandardSuiteWrittenForOtherProcesses) {
    ScratchFolder folder;
    auto standard = openDefaultsSuite("standard", folder.path());
    AppGroupSuite suites(*standard, std::optional<std::string>("lumaro.group"), folder.path());
    ASSERT_TRUE(suites.hasOwnSuite());
    EXPECT_NE(&suites.appGroupDefaults(), standard.get());
    EXPECT_FALSE(suites.isStandard(suites.appGroupDefaults()));
    EXPECT_TRUE(suites.isStandard(*standard));

    suites.appGroupDefaults().setBool("me.unitOz", true);
    // What another process reads: the file on disk, complete after every change.
    std::ifstream in(folder.path() / "lumaro.group.json");
    ASSERT_TRUE(in.good());
    // Parsing throws on half-written text, so this also fails if the change is not yet complete on
    // disk.
    const json onDisk = json::parse(in);
    EXPECT_EQ(onDisk.at("me.unitOz"), true);
    EXPECT_FALSE(standard->contains("me.unitOz"));
}

TEST(AppGroupSuite, WithoutAUsableNameTheStandardSuiteStandsIn) {
    ScratchFolder folder;
    MemoryDefaults standard;
    // No name, one with a path separator, one that means the parent folder, and the standard
    // suite's own name.
    const std::optional<std::string> names[] = {std::nullopt, std::string("bad/name"), std::string(".."),
                                                std::string("standard")};
    for (const auto& name : names) {
        AppGroupSuite suites(standard, name, folder.path());
        EXPECT_FALSE(suites.hasOwnSuite()) << name.value_or("<none>");
        EXPECT_EQ(suites.ownSuite(), nullptr);
        EXPECT_EQ(&suites.appGroupDefaults(), &standard);
    }
    // Taking the name "standard" would have opened a second store on the standard suite's file.
    EXPECT_FALSE(std::filesystem::exists(folder.path() / "standard.json"));
}

}  // namespace
