/*
 * Checks how PetPresence ends travels and visits, repairs a lost holder, places the pet for the
 * first time and records edits. Each test builds a presence from the fixtures, calls a rule with
 * an explicit time, and compares the returned notice, the state and the event log. Where a rule
 * must not apply, several tests compare the whole presence with a copy taken before the call, so a
 * stray write anywhere fails. Arrivals, timeouts and repairs raise the state's version by one,
 * while skin and follow edits leave it alone and carry their own stamps.
 */
#include <gtest/gtest.h>

#include "PresenceFixtures.hpp"

namespace nappaw {
namespace {

using namespace nappaw::testing;
using K = PetDeviceKind;
using L = PetLocation;
using R = PetTravelReason;
using Gate = PetPresence::DepartureGate;
using Notice = PresenceNotice;

// Takes the travel by value and returns it, so a temporary can be given a departure time inside a
// table initializer.
PetTravel withDepartBy(PetTravel t, double afterT0) {
    t.departBy = at(afterT0);
    return t;
}

TEST(PresenceModelArrivalRules, DepartureGateAndDestination) {
    const auto mac1 = device("mac-1", K::mac);
    const auto watch1 = device("watch-1", K::watch);
    const struct {
        const char* name;
        RegisteredDevice local;
        PetTravel travel;
        Gate gate;
        bool arrives;
    } cases[] = {
        {"pending departure on a Mac", mac1, withDepartBy(travel(K::iphone, "phone-1", K::mac, "mac-1"), 5),
         Gate::honour, false},
        {"pending departure on a watch", watch1,
         withDepartBy(travel(K::iphone, "phone-1", K::watch, "watch-1"), 5), Gate::honour, true},
        {"pending departure bypassed", mac1, withDepartBy(travel(K::iphone, "phone-1", K::mac, "mac-1"), 5),
         Gate::bypass, true},
        {"another Mac's travel", mac1, travel(K::iphone, "phone-1", K::mac, "mac-2"), Gate::bypass, false},
        {"another kind's travel", mac1, travel(K::iphone, "phone-1", K::watch, std::nullopt), Gate::bypass,
         false},
        {"travel to any Mac", mac1, travel(K::iphone, "phone-1", K::mac, std::nullopt), Gate::honour, true},
        {"empty destination id", mac1, travel(K::iphone, "phone-1", K::mac, ""), Gate::honour, true},
    };
    for (const auto& c : cases) {
        auto p = presenceOn(c.local, travelingState(c.travel));
        const PetPresence before = p;
        // 3 s is before the departure time of 5 s, so honouring the gate holds the pet back on a
        // Mac, while a watch lets it arrive at once. Bypass lifts only this time check: a travel
        // addressed to mac-2 or to a watch is still refused. A missing or empty destination id
        // means any device of that kind.
        const auto notice = p.arriveHere(at(3), c.gate);
        if (!c.arrives) {
            EXPECT_EQ(notice, std::nullopt) << c.name;
            // A refused arrival must leave no trace, including in the event log and the version.
            EXPECT_EQ(p, before) << c.name;
            continue;
        }
        EXPECT_EQ(notice, (Notice{Notice::ArrivedHere{K::iphone, R::call}})) << c.name;
        EXPECT_EQ(p.state.location, placeOf(c.local.kind)) << c.name;
        EXPECT_EQ(p.state.holderDeviceId, c.local.deviceId) << c.name;
    }
    // Without a travel in progress there is nothing to arrive, whatever the gate says.
    auto settled = presenceOn(mac1, settledState(L::iphone, "phone-1"));
    EXPECT_EQ(settled.arriveHere(at(0), Gate::bypass), std::nullopt);
}

TEST(PresenceModelArrivalRules, ArrivalWritesNoteEventAndClosesTheCallWindow) {
    PetTravel t = travel(K::watch, "watch-1", K::mac, "mac-1", R::remind, -4);
    // The extra 0.6 ms gives the start a fraction, so the note below can match only if leaving
    // times are rounded to whole milliseconds.
    t.startedAt = PresenceDate::fromSeconds(at(-4).secondsSince1970 + 0.0006);
    auto p = presenceOn(device("mac-1", K::mac), travelingState(t, 7));
    p.freshCallUntil = at(2);
    p.retriedFreshCall = false;
    // 0.2 ms past a whole millisecond: the stamps checked below must all equal at(1), which shows
    // that the arrival time is rounded once for state and event alike.
    ASSERT_TRUE(p.arriveHere(at(1.0002), Gate::honour).has_value());
    EXPECT_EQ(p.state.note, (PetAwayNote{K::watch, L::mac, std::nullopt, roundedToWholeMilliseconds(t.startedAt),
                                         R::remind}));
    EXPECT_EQ(p.state.version, 8);
    EXPECT_EQ(p.state.updatedAt, at(1));
    EXPECT_EQ(p.state.lastArrivedAt, at(1));
    EXPECT_FALSE(p.state.travel.has_value());
    EXPECT_FALSE(p.freshCallUntil.has_value());
    // Arrival closes the window but leaves the retry flag as it was. It is set to false rather
    // than left empty so that a reset would show up here.
    EXPECT_EQ(p.retriedFreshCall, false);
    ASSERT_EQ(p.eventLog.events.size(), 1u);
    const PetEvent& moved = p.eventLog.events[0];
    EXPECT_EQ(moved.type, PetEventType::moved);
    EXPECT_EQ(moved.deviceId, "mac-1");
    EXPECT_EQ(moved.at, at(1));
    EXPECT_FALSE(moved.seq.has_value());
    PetEventPayload expected;
    expected.from = K::watch;
    expected.to = L::mac;
    expected.reason = R::remind;
    expected.skinId = "builtin.77art";
    // The event carries the version after the arrival, 7 + 1, and so matches the state it
    // describes.
    expected.version = 8;
    EXPECT_EQ(moved.payload, expected);
    // The event has no seq yet, so its id must wait in the pending set for upload.
    EXPECT_EQ(p.eventLog.pendingUploadIDs, std::set<std::string>{moved.id});
}

TEST(PresenceModelArrivalRules, TravelTimesOutTenSecondsAfterItsReference) {
    // The limit counts from departBy when it is set and otherwise from startedAt, and the tenth
    // second itself is already too late: a departure at 5 s times out at 15 s, not at 14.9 s.
    const struct {
        const char* name;
        std::optional<double> departBy;
        double now;
        bool timesOut;
    } cases[] = {
        {"9.9 s after the start", std::nullopt, 9.9, false},
        {"10 s after the start", std::nullopt, 10, true},
        {"departure 5 s ahead, 14.9 s", 5, 14.9, false},
        {"departure 5 s ahead, 15 s", 5, 15, true},
    };
    for (const auto& c : cases) {
        PetTravel t = travel(K::iphone, "phone-1", K::mac, "mac-1");
        if (c.departBy) t.departBy = at(*c.departBy);
        auto p = presenceOn(device("mac-1", K::mac), travelingState(t), {device("phone-1", K::iphone, 0, 900)});
        // With std::nullopt the method itself chooses between the origin and another device. This
        // test looks only at whether the travel ended, not at where the pet went.
        const auto notice = p.resolveTravelTimeout(at(c.now), std::nullopt);
        EXPECT_EQ(notice.has_value(), c.timesOut) << c.name;
        EXPECT_EQ(p.state.location == L::traveling, !c.timesOut) << c.name;
    }
}

TEST(PresenceModelArrivalRules, TimedOutTravelGoesBackOrElsewhere) {
    const auto registry = [](std::int64_t originScore) {
        return std::vector{device("phone-1", K::iphone, 0, originScore), device("watch-1", K::watch, -30),
                           device("phone-2", K::iphone, -60)};
    };
    // An origin with score 0 counts as idle, so the pet goes to the most recently active other
    // device; a score of 900 brings it back. Passing true overrides the idle score. With
    // follow-you off the pet still moves in the same way, but no notice is returned.
    const struct {
        const char* name;
        std::int64_t originScore;
        std::optional<bool> returnToOrigin;
        bool followYou;
        PetLocation location;
        std::optional<std::string> holder;
        std::optional<Notice> notice;
    } cases[] = {
        {"origin idle", 0, std::nullopt, true, L::mac, "mac-1",
         Notice{Notice::TravelTimedOut{K::mac, false}}},
        {"origin active", 900, std::nullopt, true, L::iphone, "phone-1",
         Notice{Notice::TravelTimedOut{K::iphone, true}}},
        {"caller decides", 0, true, true, L::iphone, "phone-1", Notice{Notice::TravelTimedOut{K::iphone, true}}},
        {"follow-you off", 0, std::nullopt, false, L::mac, "mac-1", std::nullopt},
    };
    for (const auto& c : cases) {
        PetState s = travelingState(travel(K::iphone, "phone-1", K::watch, "watch-1"), 3);
        s.followYouEnabled = c.followYou;
        // This Mac was the most recently active device that is not the origin.
        auto p = presenceOn(device("mac-1", K::mac, -1), s, registry(c.originScore));
        // 20 s is well past the ten-second limit, so each case resolves and the table varies only
        // the destination and the notice.
        EXPECT_EQ(p.resolveTravelTimeout(at(20), c.returnToOrigin), c.notice) << c.name;
        EXPECT_EQ(p.state.location, c.location) << c.name;
        EXPECT_EQ(p.state.holderDeviceId, c.holder) << c.name;
        EXPECT_EQ(p.state.version, 4) << c.name;
        // The note's time is the moment of the timeout, 20 s, not the start of the travel, and its
        // origin is the device kind the pet set out from, even when it returns there.
        EXPECT_EQ(p.state.note, (PetAwayNote{K::iphone, c.location, std::nullopt, at(20), R::timeoutFallback}))
            << c.name;
        ASSERT_EQ(p.eventLog.events.size(), 1u) << c.name;
        EXPECT_EQ(p.eventLog.events[0].type, PetEventType::travelFailed) << c.name;
        EXPECT_EQ(p.eventLog.events[0].payload.version, 4) << c.name;
        // The event names the place where the pet ended up, not the watch it was heading for.
        EXPECT_EQ(p.eventLog.events[0].payload.to, c.location) << c.name;
    }

    // A pet leaving this Mac comes back while this Mac is in use; an unnamed origin
    // resolves to the registry's device of its kind.
    auto leaving = presenceOn(device("mac-1", K::mac, 0, 500),
                              travelingState(travel(K::mac, "mac-1", K::iphone, "phone-1")),
                              {device("phone-1", K::iphone, 5)});
    EXPECT_EQ(leaving.resolveTravelTimeout(at(10), std::nullopt), (Notice{Notice::TravelTimedOut{K::mac, true}}));
    // Idle, and no other device to take the pet: the fallback is the origin itself, and the
    // notice says so.
    auto onlyOrigin = presenceOn(device("mac-1", K::mac, 0, 0), travelingState(travel(K::mac, "mac-1", K::iphone, "phone-1")),
                                 {device("mac-1", K::mac, 0, 0)});
    EXPECT_EQ(onlyOrigin.resolveTravelTimeout(at(10), std::nullopt), (Notice{Notice::TravelTimedOut{K::mac, true}}));
    EXPECT_EQ(onlyOrigin.state.holderDeviceId, "mac-1");
    auto unnamed = presenceOn(device("mac-1", K::mac), travelingState(travel(K::watch, std::nullopt, K::mac, "mac-1")),
                              {device("watch-1", K::watch)});
    // Passing true asks for the origin, which has a kind but no id here; the holder checked next
    // must therefore come from the registry.
    EXPECT_TRUE(unnamed.resolveTravelTimeout(at(10), true).has_value());
    EXPECT_EQ(unnamed.state.holderDeviceId, "watch-1");
}

TEST(PresenceModelArrivalRules, VisitsEndAtTheirOriginOrAFallback) {
    // Builds a pet that is away with a friend and held by no device. Without expiresAfterT0 the
    // visit is open-ended.
    const auto visiting = [](std::optional<std::string> fromId, std::optional<double> expiresAfterT0) {
        PetState s = settledState(L::visiting, std::nullopt);
        s.visit = PetVisit{"f-1", "小明", K::iphone, std::move(fromId), at(-100),
                           expiresAfterT0 ? std::optional(at(*expiresAfterT0)) : std::nullopt};
        return s;
    };
    // A registered origin gets the pet back. If it is gone, mac-1 takes over, active at 0 s
    // against -50 s for the phone. With an empty registry there is nothing to choose from, so the
    // visit's own kind and id are used, even for a removed device. For an unnamed origin phone-a
    // is chosen, although phone-b was active later and is listed first.
    const struct {
        const char* name;
        std::optional<std::string> fromId;
        std::vector<RegisteredDevice> registry;
        PetLocation location;
        std::optional<std::string> holder;
    } cases[] = {
        {"origin registered", "phone-1", {device("phone-1", K::iphone, -50), device("mac-1", K::mac)}, L::iphone,
         "phone-1"},
        {"origin removed", "phone-gone", {device("phone-1", K::iphone, -50), device("mac-1", K::mac)}, L::mac,
         "mac-1"},
        {"origin removed, empty registry", "phone-gone", {}, L::iphone, "phone-gone"},
        {"origin unnamed", std::nullopt, {device("phone-b", K::iphone), device("phone-a", K::iphone, -9)},
         L::iphone, "phone-a"},
    };
    for (const auto& c : cases) {
        // Assembled by hand because presenceOn would add the local device, and the case with an
        // empty registry could not be expressed.
        PetPresence p;
        p.localDevice = device("mac-1", K::mac);
        p.state = visiting(c.fromId, std::nullopt);
        p.registry.devices = c.registry;
        EXPECT_EQ(p.endVisit(at(0)), (Notice{Notice::VisitEnded{"小明"}})) << c.name;
        EXPECT_EQ(p.state.location, c.location) << c.name;
        EXPECT_EQ(p.state.holderDeviceId, c.holder) << c.name;
        EXPECT_EQ(p.state.note->reason, R::visitReturn) << c.name;
        // at(0) throws when no event was logged, which fails the test instead of reading past the
        // end.
        EXPECT_EQ(p.eventLog.events.at(0).payload.friendId, "f-1") << c.name;
    }

    auto due = presenceOn(device("mac-1", K::mac), visiting("phone-1", 0));
    // The expiry moment is inclusive: one millisecond earlier the visit goes on, exactly at the
    // expiry it ends.
    EXPECT_EQ(due.expireVisitIfDue(at(-0.001)), std::nullopt);
    EXPECT_TRUE(due.expireVisitIfDue(at(0)).has_value());
    auto open = presenceOn(device("mac-1", K::mac), visiting("phone-1", std::nullopt));
    // Without an expiry the visit never falls due, not even a billion seconds later.
    EXPECT_EQ(open.expireVisitIfDue(at(1e9)), std::nullopt);
    EXPECT_EQ(open.state.location, L::visiting);
}

TEST(PresenceModelArrivalRules, RepairAfterDeviceRemoval) {
    const auto others = std::vector{device("phone-1", K::iphone, -100), device("watch-1", K::watch, -10)};
    // Repair acts only when the removed ids touch the pet's current holder or the destination of
    // its travel. Removing some other device, or passing an empty list, changes nothing.
    const struct {
        const char* name;
        PetState state;
        std::vector<std::string> removed;
        bool repaired;
        PetLocation location;
        std::optional<std::string> holder;
    } cases[] = {
        {"holder removed", settledState(L::iphone, "phone-1"), {"phone-1"}, true, L::mac, "mac-1"},
        {"unrelated device removed", settledState(L::iphone, "phone-1"), {"watch-1"}, false, L::iphone,
         "phone-1"},
        {"destination removed", travelingState(travel(K::mac, "mac-1", K::watch, "watch-1")), {"watch-1"},
         true, L::mac, "mac-1"},
        {"nothing removed", settledState(L::iphone, "phone-1"), {}, false, L::iphone, "phone-1"},
    };
    for (const auto& c : cases) {
        // This Mac is the most recently active device once the removed ones are gone.
        auto p = presenceOn(device("mac-1", K::mac, -5), c.state, others);
        const PetPresence before = p;
        // The registry still lists the removed devices during this call; the ids passed in are
        // what marks them as gone.
        p.repairAfterDeviceRemoval(c.removed, at(0));
        if (!c.repaired) {
            EXPECT_EQ(p, before) << c.name;
            continue;
        }
        EXPECT_EQ(p.state.location, c.location) << c.name;
        EXPECT_EQ(p.state.holderDeviceId, c.holder) << c.name;
        EXPECT_EQ(p.state.version, before.state.version + 1) << c.name;
        EXPECT_FALSE(p.state.travel.has_value()) << c.name;
        // Unlike a timeout, a repair is silent: the earlier note stays and no event is logged,
        // although the version goes up so that the change can be told apart.
        EXPECT_EQ(p.state.note, before.state.note) << c.name;
        EXPECT_TRUE(p.eventLog.events.empty()) << c.name;
    }
    // With an empty registry no device can become the holder, so the pet is placed on a Mac with
    // no holder id.
    PetPresence alone;
    alone.localDevice = device("mac-1", K::mac);
    alone.state = settledState(L::iphone, "phone-1");
    alone.repairAfterDeviceRemoval(std::vector<std::string>{"phone-1"}, at(0));
    EXPECT_EQ(alone.state.location, L::mac);
    EXPECT_FALSE(alone.state.holderDeviceId.has_value());
}

TEST(PresenceModelArrivalRules, FirstPlacementWaitsForAPhone) {
    using Adopt = PetPresence::PhonelessAdoption;
    // Version 0 marks a pet that was never placed. The last check of this test has no holder
    // either, but its version of 3 is enough to refuse placement.
    const PetState unplaced = settledState(L::mac, std::nullopt, 0);
    // The adopt argument matters only when no phone is registered: a Mac that may adopt still
    // waits while phone-1 exists. Both phones have the same activity time, yet phone-1 claims the
    // pet and phone-2 does not, so two phones with equal registries do not both become the first
    // holder.
    const struct {
        const char* name;
        RegisteredDevice local;
        std::vector<RegisteredDevice> others;
        Adopt adopt;
        std::optional<std::string> holder;
    } cases[] = {
        {"a Mac while the account has a phone", device("mac-1", K::mac), {device("phone-1", K::iphone)},
         Adopt::adopt, std::nullopt},
        {"the account's first phone", device("phone-1", K::iphone), {device("phone-2", K::iphone)}, Adopt::wait,
         "phone-1"},
        {"a second phone", device("phone-2", K::iphone), {device("phone-1", K::iphone)}, Adopt::adopt,
         std::nullopt},
        {"no phone, waiting", device("mac-1", K::mac), {device("watch-1", K::watch)}, Adopt::wait, std::nullopt},
        {"no phone, adopting", device("mac-1", K::mac, -50), {device("watch-1", K::watch)}, Adopt::adopt,
         "watch-1"},
    };
    for (const auto& c : cases) {
        auto p = presenceOn(c.local, unplaced, c.others);
        const PetPresence before = p;
        // The result tells whether a placement took place, so it must agree with the presence of
        // an expected holder.
        EXPECT_EQ(p.placeInitialHolder(c.adopt, at(0)), c.holder.has_value()) << c.name;
        if (!c.holder) {
            EXPECT_EQ(p, before) << c.name;
            continue;
        }
        EXPECT_EQ(p.state.holderDeviceId, c.holder) << c.name;
        EXPECT_EQ(p.state.version, 1) << c.name;
        // The stamp names the device that made the decision, which need not be the holder: in the
        // last case mac-1 places the pet on watch-1, active at 0 s against -50 s for the Mac.
        EXPECT_EQ(p.state.updatedBy, c.local.deviceId) << c.name;
    }
    auto placed = presenceOn(device("mac-1", K::mac), settledState(L::mac, std::nullopt, 3));
    EXPECT_FALSE(placed.placeInitialHolder(Adopt::adopt, at(0)));
}

TEST(PresenceModelArrivalRules, SkinFollowAndActivityEdits) {
    auto p = presenceOn(device("mac-1", K::mac), settledState(L::mac, "mac-1"));
    const PetPresence before = p;
    // A blank id and the id already in use are both ignored, without a new stamp or an event.
    p.setSkin(" \n\t", at(0));
    p.setSkin("builtin.77art", at(0));
    EXPECT_EQ(p, before);

    p.state.skinUpdatedAt = at(600);  // a stamp from a clock far ahead
    // The surrounding blanks are trimmed before the id is compared and stored.
    p.setSkin("  builtin.11art\n", at(0));
    EXPECT_EQ(p.state.activeSkinId, "builtin.11art");
    // The clock reads 600 s less than the stored stamp, so the new stamp is the old one plus 1 ms.
    // Taking at(0) would make the newer choice look older than the one it replaces.
    EXPECT_EQ(p.state.skinUpdatedAt, PresenceDate::fromMillis(epochMilliseconds(at(600)) + 1));
    EXPECT_EQ(p.state.skinUpdatedBy, "mac-1");
    EXPECT_EQ(p.state.updatedAt, p.state.skinUpdatedAt);
    EXPECT_EQ(p.state.version, before.state.version);
    ASSERT_EQ(p.eventLog.events.size(), 1u);
    EXPECT_EQ(p.eventLog.events[0].type, PetEventType::skinChanged);
    EXPECT_EQ(p.eventLog.events[0].at, p.state.skinUpdatedAt);
    EXPECT_EQ(p.eventLog.events[0].payload.skinId, "builtin.11art");

    // The return value tells whether anything was written; the switch is already on and has a
    // stamp, so this call does nothing.
    EXPECT_FALSE(p.setFollowYou(true, at(0)));
    EXPECT_TRUE(p.setFollowYou(false, at(0)));
    EXPECT_EQ(p.state.followUpdatedAt, at(0));
    EXPECT_EQ(p.state.followUpdatedBy, "mac-1");
    p.state.followUpdatedAt = PresenceDate::fromMillis(0);
    EXPECT_TRUE(p.setFollowYou(false, at(1)));  // never stamped: stamps once
    EXPECT_EQ(p.state.followUpdatedAt, at(1));
    EXPECT_EQ(p.state.version, before.state.version);

    // Scores are capped at 1000, so 1500 is stored as 1000.
    p.recordLocalActivity(1500, at(2));
    EXPECT_EQ(p.localDevice.activeScore, 1000);
    EXPECT_EQ(p.localDevice.lastActiveAt, at(2));
    // A score of 0 means the device was seen but not used: seenAt moves to 3 s while lastActiveAt
    // stays at 2 s.
    p.recordLocalActivity(0, at(3));
    EXPECT_EQ(p.localDevice.activeScore, 0);
    EXPECT_EQ(p.localDevice.lastActiveAt, at(2));
    EXPECT_EQ(p.localDevice.seenAt, at(3));
    // localDevice and its registry entry are separate values, so the registry copy has to be
    // refreshed as well.
    EXPECT_EQ(PetPresence::deviceWithId("mac-1", p.registry.devices)->seenAt, at(3));
}

}  // namespace
}  // namespace nappaw
