/*
 * Checks two helpers of the friends inbox by value alone: the one that finds the latest phone
 * activity in a device list, and the one that builds the event payload for a note left behind.
 */
#include <gtest/gtest.h>

#include "presence/FriendsInboxPresence.hpp"

using namespace nappaw;

namespace {
RegisteredDevice device(PetDeviceKind kind, double lastActive, std::optional<double> seen = std::nullopt) {
    RegisteredDevice d;
    // The id is the activity time cut to whole seconds, so 100 gives d100.
    d.deviceId = "d" + std::to_string(static_cast<int>(lastActive));
    d.kind = kind;
    d.lastActiveAt = PresenceDate::fromSeconds(lastActive);
    if (seen) d.seenAt = PresenceDate::fromSeconds(*seen);
    return d;
}
}  // namespace

// A phone's seenAt replaces its activity time even when it is older: active at 100 but seen at 50
// counts as 50, so the other phone's 80 wins.
TEST(FriendsInboxPresence, LatestPhoneActivityPrefersSeenAtAndIgnoresOtherKinds) {
    struct Case {
        std::vector<RegisteredDevice> devices;
        std::optional<double> expected;
    };
    const Case cases[] = {
        {{}, std::nullopt},
        {{device(PetDeviceKind::mac, 900)}, std::nullopt},
        {{device(PetDeviceKind::iphone, 100), device(PetDeviceKind::mac, 900)}, 100},
        {{device(PetDeviceKind::iphone, 100, 50), device(PetDeviceKind::iphone, 80)}, 80},
        {{device(PetDeviceKind::iphone, 100, 400), device(PetDeviceKind::iphone, 300)}, 400},
    };
    for (const auto& c : cases) {
        const auto got = latestDeviceActivityDate(c.devices);
        ASSERT_EQ(got.has_value(), c.expected.has_value());
        if (got) {
            EXPECT_DOUBLE_EQ(got->secondsSince1970, *c.expected);
        }
    }
}

TEST(FriendsInboxPresence, LeftoverNotePayloadCarriesOnlyTheFriendAndTheNote) {
    const auto payload = leftoverNotePayload("f-1", "  小明  ", "来过啦");
    EXPECT_EQ(payload.friendId, "f-1");
    EXPECT_EQ(payload.friendName, "小明");
    EXPECT_EQ(payload.note, "friend.leftover.v1|来过啦");
    // Filling just these three fields of a default payload and comparing the whole shows that
    // nothing else was set.
    PetEventPayload expected;
    expected.friendId = payload.friendId;
    expected.friendName = payload.friendName;
    expected.note = payload.note;
    EXPECT_EQ(payload, expected);
    EXPECT_EQ(leftoverNotePayload("f-2", " \n ", "x").friendName, "好友");
}
