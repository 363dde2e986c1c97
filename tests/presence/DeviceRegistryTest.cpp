/*
 * Holds the device list to its rules, using hand-built devices whose times are offsets in seconds
 * from one base time, so no real clock is read. The queries are given a plain vector of devices,
 * while the upsert, prune and replace tests work on a registry whose public list they fill or read
 * directly. Several of them compare ids as a sequence, so the order of the list is checked along
 * with its contents.
 */
#include <gtest/gtest.h>

#include "PresenceFixtures.hpp"
#include "presence/DeviceRegistry.hpp"

namespace nappaw {
namespace {

using namespace nappaw::testing;
using K = PetDeviceKind;

std::vector<std::string> idsOf(const std::vector<RegisteredDevice>& devices) {
    std::vector<std::string> ids;
    for (const auto& d : devices) ids.push_back(d.deviceId);
    return ids;
}

// The expected values follow a straight line, score × (1 − elapsed / 600), rounded to a whole
// number: 900 after 60 s is 900 × 0.9 = 810, and 10 after 599 s is about 0.02, so 0. An elapsed
// time below zero leaves the score whole, and a negative score counts as 0.
TEST(PresenceModelRegistry, EffectiveScoreFadesOverTenMinutes) {
    const struct {
        std::int64_t score;
        double elapsed;
        std::int64_t expected;
    } cases[] = {
        {7, 300, 4},  // 3.5 rounds away from zero
        {10, 599, 0},   {1000, 600, 0}, {800, -30, 800}, {0, 0, 0},
        {-5, 0, 0},     {900, 60, 810},
    };
    for (const auto& c : cases) {
        const auto d = device("d", K::mac, 0, c.score);
        EXPECT_EQ(d.effectiveActiveScore(at(c.elapsed)), c.expected) << c.score << " at " << c.elapsed;
    }
}

// The two Macs tie on time and score, the two phones likewise, so the id alone decides: the higher
// id wins for most active, the lower for most recently active. The Windows device has the highest
// score and the latest activity, yet loses to the Macs in both.
TEST(PresenceModelRegistry, QueriesBreakTiesByIdInTheirOwnDirection) {
    const std::vector<RegisteredDevice> devices = {
        device("b", K::mac, 0, 500), device("a", K::mac, 0, 500), device("w", K::windows, 50, 900),
        device("p2", K::iphone, -100, 0), device("p1", K::iphone, -100, 0)};
    EXPECT_EQ(PetPresence::mostActiveDevice(std::nullopt, at(0), devices)->deviceId, "b");
    // The id given here is left out of the choice, so the other Mac of the tied pair comes up.
    EXPECT_EQ(PetPresence::mostActiveDevice(std::string("b"), at(0), devices)->deviceId, "a");
    // Windows computers only when nothing else is left.
    EXPECT_EQ(PetPresence::mostRecentlyActiveDevice(std::nullopt, {}, devices)->deviceId, "a");
    // These are the ids to pass over, Macs included; only the Windows device remains to be chosen.
    const std::string notMacs[] = {"a", "b", "p1", "p2"};
    EXPECT_EQ(PetPresence::mostRecentlyActiveDevice(std::nullopt, notMacs, devices)->deviceId, "w");
    EXPECT_EQ(PetPresence::mostRecentlyActiveDevice(K::iphone, {}, devices)->deviceId, "p1");
    EXPECT_FALSE(PetPresence::mostRecentlyActiveDevice(K::watch, {}, devices).has_value());
    EXPECT_EQ(PetPresence::resolveDevice(K::iphone, devices)->deviceId, "p1");
    EXPECT_EQ(PetPresence::fallbackHolderDevice(devices)->deviceId, "a");
    EXPECT_EQ(PetPresence::fallbackHolderDevice(std::vector{devices[2]})->deviceId, "w");
    EXPECT_FALSE(PetPresence::fallbackHolderDevice({}).has_value());
    // After 10 s a score of 500 has faded only to about 492, so the Mac still counts as active;
    // the phones have a score of 0 and don't.
    EXPECT_TRUE(PetPresence::hasActiveDevice(K::mac, std::nullopt, at(10), devices));
    EXPECT_FALSE(PetPresence::hasActiveDevice(K::iphone, std::nullopt, at(10), devices));
    EXPECT_FALSE(PetPresence::hasActiveDevice(K::mac, std::string("a"), at(600), devices));
    // An id narrows this query to that one device, unlike in mostActiveDevice, where it excludes
    // it. Both Macs are active at this moment, yet an id that isn't listed gives false.
    EXPECT_FALSE(PetPresence::hasActiveDevice(K::mac, std::string("gone"), at(0), devices));
}

TEST(PresenceModelRegistry, UpsertKeepsTokensOrderAndCapacity) {
    DeviceRegistry registry;
    auto withToken = device("m", K::mac, 0);
    withToken.pushToken = "tok";
    withToken.hasPushToken = true;
    registry.upsert(withToken, at(0));
    auto update = device("m", K::mac, 10, 700);
    // With seenAt cleared the stored record must still end up with one. The update's own activity
    // and the time passed to upsert are both 10, so the check below holds for either source.
    update.seenAt.reset();
    registry.upsert(update, at(10));
    ASSERT_EQ(registry.devices.size(), 1u);
    EXPECT_EQ(registry.devices[0].pushToken, "tok");
    EXPECT_TRUE(registry.devices[0].hasPushToken);
    EXPECT_EQ(registry.devices[0].activeScore, 700);
    EXPECT_EQ(registry.devices[0].seenAt, at(10));

    // Ten devices are the most the list keeps: the eleventh goes in at the front and the size
    // stays at ten.
    DeviceRegistry full;
    for (int i = 0; i < 10; ++i) full.devices.push_back(device("d" + std::to_string(i), K::iphone, i));
    full.sortByActivity();
    full.upsert(device("new", K::watch, 100), at(100));
    ASSERT_EQ(full.devices.size(), 10u);
    EXPECT_EQ(full.devices.front().deviceId, "new");
    EXPECT_EQ(full.devices.back().deviceId, "d1");  // d0, the least recently active, went
}

// The limit itself already counts as stale: exactly thirty days goes, a millisecond less stays. A
// recent seenAt rescues a device whose activity is sixty days old, and without seenAt the activity
// time decides. The removed ids come back in list order.
TEST(PresenceModelRegistry, StaleDevicesGoAtThirtyDays) {
    const double thirtyDays = DeviceRegistry::kStaleAfterSeconds;
    DeviceRegistry registry;
    auto exactly = device("exactly", K::mac, -thirtyDays);
    auto justInside = device("inside", K::mac, -thirtyDays + 0.001);
    auto seenLately = device("seen", K::mac, -thirtyDays * 2);
    seenLately.seenAt = at(-1);
    auto noSeen = device("noSeen", K::mac, -thirtyDays - 5);
    noSeen.seenAt.reset();
    registry.devices = {exactly, justInside, seenLately, noSeen};
    EXPECT_EQ(registry.pruneStale(at(0)), (std::vector<std::string>{"exactly", "noSeen"}));
    EXPECT_EQ(idsOf(registry.devices), (std::vector<std::string>{"inside", "seen"}));
}

// For the device present on both sides, the server's name stands while activity time, score and
// push token come from the local record. The repeated phone keeps its first entry even though the
// second is more recent (40 against 20).
TEST(PresenceModelRegistry, ReplaceAllTakesTheServerListWithTheLocalActivity) {
    auto local = device("m", K::mac, 50, 800);
    local.pushToken = "local-token";
    auto serverCopy = device("m", K::mac, 10, 100);
    serverCopy.name = "Study";
    auto duplicate = device("p", K::iphone, 40);
    duplicate.name = "second";
    DeviceRegistry registry;
    registry.replaceAll({serverCopy, device("p", K::iphone, 20), duplicate}, local, at(60));
    ASSERT_EQ(idsOf(registry.devices), (std::vector<std::string>{"m", "p"}));
    EXPECT_EQ(registry.devices[0].name, "Study");
    EXPECT_EQ(registry.devices[0].lastActiveAt, at(50));
    EXPECT_EQ(registry.devices[0].activeScore, 800);
    EXPECT_EQ(registry.devices[0].pushToken, "local-token");
    EXPECT_TRUE(registry.devices[0].hasPushToken);
    EXPECT_EQ(registry.devices[1].name, "p");  // the first entry of a repeated id stands

    // A local device that the server list lacks is added, and its activity at 50 puts it ahead of
    // the phone at 20.
    DeviceRegistry withoutLocal;
    withoutLocal.replaceAll({device("p", K::iphone, 20)}, local, at(60));
    EXPECT_EQ(idsOf(withoutLocal.devices), (std::vector<std::string>{"m", "p"}));
}

}  // namespace
}  // namespace nappaw
