// The interim presence store's pairing members: the version-1 link check, refusals before
// any request, answers on a later run-loop turn, and leaving it unpaired.
#include <gtest/gtest.h>

#include <expected>
#include <memory>
#include <optional>
#include <string>

#include "base/Calendar.hpp"
#include "base/Defaults.hpp"
#include "den/settings/devices/MacPresenceExtrasDevices.hpp"
#include "menubar/interim/MacPresenceExtras.hpp"
#include "platform/fake/ManualRunLoop.hpp"
#include "wellness/AppGroupSuite.hpp"
#include "wellness/WidgetReloadCoordinator.hpp"
#include "wellness/WidgetSnapshot.hpp"
#include "wellness/WidgetTimelineCenter.hpp"
#include "world/PlaygroundPresence.hpp"

namespace nappaw {
namespace {

using Link = MacPresenceExtras::LegacyPairingLink;

struct LinkCase {
    const char* name;
    const char* text;
    std::optional<Link> parsed;
};

class InterimLinkTest : public ::testing::TestWithParam<LinkCase> {};

TEST_P(InterimLinkTest, OnlyWellFormedVersionOneLinksParse) {
    EXPECT_EQ(MacPresenceExtras::parseLegacyLink(GetParam().text), GetParam().parsed);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, InterimLinkTest,
    ::testing::Values(LinkCase{"plain", "pelko-pair://v1/abc#k3y", Link{"abc", "k3y"}},
                      LinkCase{"secondHashStaysInKey", "pelko-pair://v1/abc#k#y", Link{"abc", "k#y"}},
                      LinkCase{"noHash", "pelko-pair://v1/abc", std::nullopt},
                      LinkCase{"emptyCode", "pelko-pair://v1/#key", std::nullopt},
                      LinkCase{"emptyKey", "pelko-pair://v1/abc#", std::nullopt},
                      LinkCase{"oldJoinPath", "pelko-pair://v1/join/abc#key", std::nullopt},
                      LinkCase{"versionTwo", "pelko-pair://v2/join?c=abc", std::nullopt},
                      LinkCase{"capitalScheme", "PELKO-PAIR://v1/abc#key", std::nullopt},
                      LinkCase{"plainWord", "hello", std::nullopt}, LinkCase{"empty", "", std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

class InterimStoreTest : public ::testing::Test {
protected:
    std::optional<std::expected<void, FriendsError>> join(std::string_view text) {
        std::optional<std::expected<void, FriendsError>> result;
        store.joinWithPairingLink(text, [&](std::expected<void, FriendsError> r) { result = r; });
        EXPECT_FALSE(result) << "answered before returning";
        loop.runPending();
        return result;
    }

    ManualRunLoop loop;
    MemoryDefaults defaults;
    AppGroupSuite suites{defaults, std::make_unique<MemoryDefaults>()};
    UnavailableWidgetTimelineCenter timelines;
    WidgetReloadCoordinator reloads{suites, loop, timelines};
    WidgetContext widgets{suites, Calendar::fixed("UTC0"), reloads};
    HerePresence presence{"团子"};
    MacPresenceExtras store{presence, widgets, loop};
};

TEST_F(InterimStoreTest, AnythingButAVersionOneLinkIsABadPayload) {
    for (const char* text : {"hello", "pelko-pair://v2/join?c=abc&k=x", "pelko-pair://v1/join/abc#key", ""}) {
        const auto result = join(text);
        ASSERT_TRUE(result) << text;
        ASSERT_FALSE(*result);
        EXPECT_EQ(result->error(), FriendsError::badPayload()) << text;
    }
}

TEST_F(InterimStoreTest, VersionOneLinkTrimmedHasNoServerYet) {
    const auto result = join("  pelko-pair://v1/abc#key\n");
    ASSERT_TRUE(result);
    ASSERT_FALSE(*result);
    EXPECT_EQ(result->error(), FriendsError::notConfigured());

    std::optional<std::expected<void, FriendsError>> claimed;
    store.claimPairingCode("pelko-pair://v1/abc#key", [&](auto r) { claimed = r; });
    loop.runPending();
    ASSERT_TRUE(claimed);
    EXPECT_EQ(claimed->error(), FriendsError::notConfigured());
}

TEST_F(InterimStoreTest, ExitAndResumeLeaveItUnpaired) {
    MacPresenceExtrasDevices devices{store};
    int answers = 0;
    devices.exitPairing([&] { ++answers; });
    devices.resumeCloudSync([&] { ++answers; });
    EXPECT_EQ(answers, 0);
    loop.runPending();
    EXPECT_EQ(answers, 2);
    const MacDevicesFacts facts = devices.facts();
    EXPECT_FALSE(facts.isCloudPaired);
    EXPECT_EQ(facts.registeredWatchCount, 0);
    EXPECT_FALSE(facts.hasOtherRegisteredDevice);
    EXPECT_FALSE(facts.canResumeCloudSync);
    EXPECT_EQ(devices.petName(), "团子");

    int changes = 0;
    const Subscription watch = devices.subscribeChanges([&] { ++changes; });
    devices.setFollowYouEnabled(!facts.followYouEnabled);
    EXPECT_EQ(changes, 1);
    EXPECT_NE(devices.facts().followYouEnabled, facts.followYouEnabled);
}

}  // namespace
}  // namespace nappaw
