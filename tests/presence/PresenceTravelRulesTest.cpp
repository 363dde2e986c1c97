/*
 * Checks when the pet may set off, who it goes to and what a started move writes into the state.
 * Most tests build a presence for Mac "mac-1" and call one entry point at at(0). Explicit moves,
 * follow claims, activity signals and hand-offs give a started travel or a skip with its reason,
 * and an activity signal may also give no result at all. A start changes place, travel, note and
 * stamps together, while a skipped beginTravel must leave the presence untouched.
 */
#include <functional>
#include <limits>

#include <gtest/gtest.h>

#include "PresenceFixtures.hpp"

namespace nappaw {
namespace {

using namespace nappaw::testing;
using K = PetDeviceKind;
using L = PetLocation;
using R = PetTravelReason;
using Skip = TravelStartResult::SkipReason;
using SkipCase = TravelStartResult::SkipReason::Case;

// The last two arguments are when the device was last seen, in seconds relative to at(0), and its
// activity score.
const RegisteredDevice kMac1 = device("mac-1", K::mac, 0, 800);

PetPresence onThisMac(PetState state, std::vector<RegisteredDevice> others = {}) {
    return presenceOn(kMac1, std::move(state), std::move(others));
}

PetState followOff(PetState s) {
    s.followYouEnabled = false;
    return s;
}

PetState visitingFrom(K from, std::optional<std::string> fromId) {
    PetState s = settledState(L::visiting, std::nullopt);
    s.visit = PetVisit{"f-1", "小明", from, std::move(fromId), at(-100), std::nullopt};
    return s;
}

// Sets the time from which the waiting period for automatic moves is counted.
PetState arrivedSecondsAgo(double seconds) {
    PetState s = settledState(L::iphone, "phone-1");
    s.lastArrivedAt = at(-seconds);
    return s;
}

struct BeginCase {
    const char* name;
    PetPresence presence;
    K to;
    std::optional<std::string> toId;
    R reason;
    TravelStartResult expected;
};

// The start time is fixed at at(0), so this helper fits only moves requested at that moment.
TravelStartResult started(K from, std::optional<std::string> fromId, K to, std::optional<std::string> toId,
                          R reason) {
    return TravelStartResult::started(
        PetTravel{from, std::move(fromId), to, std::move(toId), at(0), reason, std::nullopt});
}

// The order of checks shows in the reason given. A pet visiting a friend with follow-you off
// reports the visit, not the switch, and a visit return passes both. Follow and stretchDone must
// wait 300 seconds after a move, so at 299 there is 1 left and at 300 they start; a call does not
// wait.
TEST(PresenceModelTravelRules, BeginTravelChecksInOrder) {
    const auto phone = device("phone-1", K::iphone);
    const auto watch = device("watch-1", K::watch);
    // Missing ids are filled in where possible: this Mac supplies its own, and a registered phone
    // or watch supplies its id by kind. With no such device the id stays empty. A redirected pet
    // keeps its first origin, and a traveling state without a travel takes this device's kind as
    // origin. If the holder of a Mac is unknown, the pet counts as already there.
    const BeginCase cases[] = {
        {"follow-you off stops a call", onThisMac(followOff(settledState(L::iphone, "phone-1"))), K::mac,
         std::nullopt, R::call, TravelStartResult::skipped(SkipCase::followDisabled)},
        {"follow-you off lets a visit return", onThisMac(followOff(visitingFrom(K::iphone, "phone-1"))),
         K::mac, std::nullopt, R::visitReturn, started(K::iphone, "phone-1", K::mac, "mac-1", R::visitReturn)},
        {"visiting comes before follow-you", onThisMac(followOff(visitingFrom(K::iphone, "phone-1"))),
         K::mac, std::nullopt, R::call, TravelStartResult::skipped(SkipCase::visitingFriend)},
        {"already on this Mac", onThisMac(settledState(L::mac, "mac-1")), K::mac, std::nullopt, R::call,
         TravelStartResult::skipped(SkipCase::alreadyHere)},
        {"to another Mac", onThisMac(settledState(L::mac, "mac-1")), K::mac, "mac-2", R::call,
         started(K::mac, "mac-1", K::mac, "mac-2", R::call)},
        {"a Mac without holder", onThisMac(settledState(L::mac, std::nullopt)), K::mac, "mac-2", R::call,
         TravelStartResult::skipped(SkipCase::alreadyHere)},
        {"already going to a phone", onThisMac(travelingState(travel(K::mac, "mac-1", K::iphone, std::nullopt))),
         K::iphone, "phone-1", R::call, TravelStartResult::skipped(SkipCase::alreadyTravelingToTarget)},
        {"going to a named phone, asked for any", onThisMac(travelingState(travel(K::mac, "mac-1", K::iphone, "phone-1"))),
         K::iphone, std::nullopt, R::call, started(K::mac, "mac-1", K::iphone, std::nullopt, R::call)},
        {"follow 299 s after a move", onThisMac(arrivedSecondsAgo(299)), K::mac, std::nullopt, R::follow,
         TravelStartResult::skipped(Skip::hysteresisActive(1))},
        {"stretchDone is held too", onThisMac(arrivedSecondsAgo(10)), K::mac, std::nullopt, R::stretchDone,
         TravelStartResult::skipped(Skip::hysteresisActive(290))},
        {"follow 300 s after a move", onThisMac(arrivedSecondsAgo(300)), K::mac, std::nullopt, R::follow,
         started(K::iphone, "phone-1", K::mac, "mac-1", R::follow)},
        {"call 10 s after a move", onThisMac(arrivedSecondsAgo(10)), K::mac, std::nullopt, R::call,
         started(K::iphone, "phone-1", K::mac, "mac-1", R::call)},
        {"redirect keeps the origin", onThisMac(travelingState(travel(K::watch, "watch-1", K::mac, "mac-1")), {phone}),
         K::iphone, std::nullopt, R::call, started(K::watch, "watch-1", K::iphone, "phone-1", R::call)},
        {"to the watch by kind", onThisMac(settledState(L::mac, "mac-1"), {watch}), K::watch, std::nullopt,
         R::remind, started(K::mac, "mac-1", K::watch, "watch-1", R::remind)},
        {"nowhere to go without ids", onThisMac(settledState(L::traveling, std::nullopt)), K::watch,
         std::nullopt, R::call, started(K::mac, std::nullopt, K::watch, std::nullopt, R::call)},
    };
    // Takes a copy of each case because beginTravel changes the presence it is called on.
    for (auto c : cases) {
        const PetPresence before = c.presence;
        const auto result = c.presence.beginTravel(c.to, c.toId, c.reason, at(0));
        EXPECT_EQ(result, c.expected) << c.name;
        if (!result.isStarted()) {
            // Compares the whole presence, so a skip that quietly touched a stamp, the registry or
            // the call window would fail here.
            EXPECT_EQ(c.presence, before) << c.name << ": a skip changes nothing";
            continue;
        }
        const PetState& s = c.presence.state;
        EXPECT_EQ(s.location, L::traveling) << c.name;
        // While the pet is on its way no device holds it; a leftover holder would make two places
        // claim it.
        EXPECT_FALSE(s.holderDeviceId.has_value()) << c.name;
        EXPECT_EQ(s.travel, *result.startedTravel()) << c.name;
        EXPECT_FALSE(s.visit.has_value()) << c.name;
        // The note runs from the origin of the travel to the requested place. After a redirect the
        // origin is the first device, not the one the pet was heading for.
        EXPECT_EQ(s.note, (PetAwayNote{result.startedTravel()->from, placeOf(c.to), std::nullopt, at(0), c.reason}))
            << c.name;
        // One step up is enough for this state to beat the one it replaced when other devices
        // merge it.
        EXPECT_EQ(s.version, before.state.version + 1) << c.name;
        EXPECT_EQ(s.updatedBy, "mac-1") << c.name;
        EXPECT_EQ(s.updatedAt, at(0)) << c.name;
        // Stamped on departure rather than arrival, so the waiting period for automatic moves
        // already runs while the pet travels.
        EXPECT_EQ(s.lastArrivedAt, at(0)) << c.name;
    }
}

TEST(PresenceModelTravelRules, AStartedTravelHoldsBackFollowMoves) {
    auto p = onThisMac(settledState(L::iphone, "phone-1"));
    ASSERT_TRUE(p.beginTravel(K::mac, std::nullopt, R::call, at(0)).isStarted());
    // One second of the 300 has passed, so 299 remain. Without this hold a follow claim could
    // redirect a pet that was just called.
    EXPECT_EQ(p.beginTravel(K::watch, "watch-1", R::follow, at(1)),
              TravelStartResult::skipped(Skip::hysteresisActive(299)));
    // The stamp is whole milliseconds.
    auto q = onThisMac(settledState(L::iphone, "phone-1"));
    q.beginTravel(K::mac, std::nullopt, R::call, at(0.0004));
    EXPECT_EQ(q.state.updatedAt, at(0));
}

// A peer's state may carry any version; moving the pet on from the top of the range
// must neither overflow nor go backwards.
TEST(PresenceModelTravelRules, VersionStaysAtTheTopOfItsRange) {
    auto p = onThisMac(settledState(L::iphone, "phone-1", std::numeric_limits<std::int64_t>::max()));
    // The move itself must still succeed; only the increment is held back.
    ASSERT_TRUE(p.beginTravel(K::mac, std::nullopt, R::call, at(0)).isStarted());
    EXPECT_EQ(p.state.version, std::numeric_limits<std::int64_t>::max());
}

// A claim needs at least the holder's score: 500 against 600 is refused, while an equal 600
// starts.
TEST(PresenceModelTravelRules, FollowClaimsCompareWithTheHolder) {
    const struct {
        std::int64_t claimScore;
        std::int64_t holderScore;
        bool starts;
    } cases[] = {{500, 600, false}, {600, 600, true}, {900, 0, true}};
    for (const auto& c : cases) {
        auto p = onThisMac(settledState(L::iphone, "phone-1"), {device("phone-1", K::iphone, 0, c.holderScore)});
        const auto result = p.claimForFollow(c.claimScore, at(0));
        if (c.starts) {
            EXPECT_EQ(result, started(K::iphone, "phone-1", K::mac, "mac-1", R::follow)) << c.claimScore;
        } else {
            EXPECT_EQ(result, TravelStartResult::skipped(SkipCase::currentHolderMoreActive)) << c.claimScore;
        }
        // The claim is recorded whatever follows.
        EXPECT_EQ(PetPresence::deviceWithId("mac-1", p.registry.devices)->activeScore, c.claimScore);
    }
    auto here = onThisMac(settledState(L::mac, "mac-1"));
    // A high score does not get past the ordinary rules: the claim is still refused when the pet
    // is here or follow-you is off.
    EXPECT_EQ(here.claimForFollow(900, at(0)), TravelStartResult::skipped(SkipCase::alreadyHere));
    auto off = onThisMac(followOff(settledState(L::iphone, "phone-1")));
    EXPECT_EQ(off.claimForFollow(900, at(0)), TravelStartResult::skipped(SkipCase::followDisabled));
    EXPECT_EQ(off.localDevice.activeScore, 900);
}

// An empty expected means that no move was considered at all, which differs from a skip that
// carries a reason. scoreAfter is the score of this device once the signal is handled.
struct ActivityCase {
    const char* name;
    PresenceActivitySignal signal;
    std::optional<TravelStartResult> expected;
    std::int64_t scoreAfter;
};

// The limits are inclusive: computer use counts from 120 seconds and steady use from 10, while
// 119.9 and 9.9 do not. Strong steady use counts even after 1 second. Withdrawn computer use sets
// the score to 0 however long it lasted.
TEST(PresenceModelTravelRules, ActivitySignalsScoreAndClaim) {
    using S = PresenceActivitySignal;
    const ActivityCase cases[] = {
        {"computer use below two minutes", S{S::ComputerUse{119.9, false}},
         TravelStartResult::skipped(SkipCase::belowActiveThreshold), 300},
        {"computer use withdrawn", S{S::ComputerUse{500, true}},
         TravelStartResult::skipped(SkipCase::belowActiveThreshold), 0},
        {"computer use for two minutes", S{S::ComputerUse{120, false}},
         started(K::iphone, "phone-1", K::mac, "mac-1", R::follow), 800},
        {"steady use, strong", S{S::SteadyUse{1, true}}, started(K::iphone, "phone-1", K::mac, "mac-1", R::follow),
         850},
        {"steady use for 10 s", S{S::SteadyUse{10, false}},
         started(K::iphone, "phone-1", K::mac, "mac-1", R::follow), 750},
        {"steady use below 10 s", S{S::SteadyUse{9.9, false}},
         TravelStartResult::skipped(SkipCase::belowActiveThreshold), 300},
        {"interaction", S{S::Interaction{}}, started(K::iphone, "phone-1", K::mac, "mac-1", R::follow), 900},
        {"glance", S{S::Glance{}}, TravelStartResult::skipped(SkipCase::glanceOnly), 300},
        {"away without hand-off", S{S::Away{}}, std::nullopt, 0},
    };
    for (const auto& c : cases) {
        RegisteredDevice local = kMac1;
        // 300 is a score none of these signals assigns, so a signal that leaves the score alone
        // can be told from one that writes it.
        local.activeScore = 300;
        auto p = presenceOn(local, settledState(L::iphone, "phone-1"), {device("phone-1", K::iphone, -700)});
        EXPECT_EQ(p.reportActivity(c.signal, at(0)), c.expected) << c.name;
        EXPECT_EQ(p.localDevice.activeScore, c.scoreAfter) << c.name;
        // The same score has to show up in the device's own record and in its registry entry.
        EXPECT_EQ(PetPresence::deviceWithId("mac-1", p.registry.devices)->activeScore, c.scoreAfter) << c.name;
        // Any of these signals proves the device is running, so the time it was last seen moves on
        // even when the signal leads to no travel.
        EXPECT_EQ(p.localDevice.seenAt, at(0)) << c.name;
    }
}

// Leaving a device gives the pet away only if it is here and follow-you is on; otherwise there is
// no result, not a skip.
TEST(PresenceModelTravelRules, AwayHandsThePetToTheMostActiveOtherDevice) {
    using S = PresenceActivitySignal;
    const S away{S::Away{false}};  // present, whatever its value
    // The watch wins by score, 600 against 300.
    auto p = onThisMac(settledState(L::mac, "mac-1"),
                       {device("phone-1", K::iphone, -10, 300), device("watch-1", K::watch, -5, 600)});
    EXPECT_EQ(p.reportActivity(away, at(0)), started(K::mac, "mac-1", K::watch, "watch-1", R::deviceAway));

    // Nobody in use: a computer falls back to the phone; a phone keeps the pet.
    auto idle = onThisMac(settledState(L::mac, "mac-1"),
                          {device("phone-1", K::iphone, -1000), device("watch-1", K::watch, -10)});
    // The phone gets the pet although it was last seen 1000 seconds ago and the watch only 10:
    // with no device in use, the fallback goes by kind and not by recency.
    EXPECT_EQ(idle.reportActivity(away, at(0)), started(K::mac, "mac-1", K::iphone, "phone-1", R::deviceAway));
    auto onPhone = presenceOn(device("phone-1", K::iphone), settledState(L::iphone, "phone-1"),
                              {device("watch-1", K::watch, -10)});
    // The fallback target is a phone, and the pet is already on one, so it stays.
    EXPECT_EQ(onPhone.reportActivity(away, at(0)), std::nullopt);

    auto notHere = onThisMac(settledState(L::iphone, "phone-1"), {device("phone-1", K::iphone, 0, 900)});
    EXPECT_EQ(notHere.reportActivity(away, at(0)), std::nullopt);
    auto off = onThisMac(followOff(settledState(L::mac, "mac-1")), {device("phone-1", K::iphone, 0, 900)});
    EXPECT_EQ(off.reportActivity(away, at(0)), std::nullopt);
}

TEST(PresenceModelTravelRules, SendingToPhoneAndWatch) {
    auto notHere = onThisMac(settledState(L::iphone, "phone-1"), {device("phone-1", K::iphone)});
    // A pet that is not on this Mac cannot be sent from it. The skip reason is alreadyHere even
    // though the pet is on the phone, so callers should not read it as meaning this device.
    EXPECT_EQ(notHere.sendToPhone(at(0)), TravelStartResult::skipped(SkipCase::alreadyHere));
    auto noPhone = onThisMac(settledState(L::mac, "mac-1"));
    // With no phone registered the send is refused rather than started toward an unknown one, and
    // the reason is the same as for too little activity.
    EXPECT_EQ(noPhone.sendToPhone(at(0)), TravelStartResult::skipped(SkipCase::belowActiveThreshold));
    auto twoPhones = onThisMac(settledState(L::mac, "mac-1"),
                               {device("phone-a", K::iphone, -50), device("phone-b", K::iphone, -5)});
    // Of two phones the one seen last is chosen, here phone-b at 5 seconds ago against 50.
    EXPECT_EQ(twoPhones.sendToPhone(at(0)), started(K::mac, "mac-1", K::iphone, "phone-b", R::call));
    auto off = onThisMac(followOff(settledState(L::mac, "mac-1")), {device("phone-a", K::iphone)});
    // Sending by hand is subject to the follow-you switch as well.
    EXPECT_EQ(off.sendToPhone(at(0)), TravelStartResult::skipped(SkipCase::followDisabled));

    // The watches are equal in all but id, and the lower id is picked although it is listed
    // second. A fixed tie-break makes the choice independent of list order.
    auto watch = onThisMac(settledState(L::mac, "mac-1"), {device("watch-b", K::watch), device("watch-a", K::watch)});
    EXPECT_EQ(watch.sendToWatchForReminder(std::nullopt, at(0)),
              started(K::mac, "mac-1", K::watch, "watch-a", R::remind));
}

// Recall undoes a departure that is still under way. It applies only when the travel starts at
// this device and leads somewhere else.
TEST(PresenceModelTravelRules, RecallKeepsOnlyAPetLeavingThisDevice) {
    auto leaving = onThisMac(travelingState(travel(K::mac, "mac-1", K::iphone, "phone-1")));
    leaving.freshCallUntil = at(2);
    ASSERT_TRUE(leaving.recallDeparture(R::call, at(1)));
    EXPECT_EQ(leaving.state.location, L::mac);
    EXPECT_EQ(leaving.state.holderDeviceId, "mac-1");
    EXPECT_FALSE(leaving.state.travel.has_value());
    // The note now starts and ends on the Mac, recording that the pet came back, with the recall's
    // own reason and time.
    EXPECT_EQ(leaving.state.note, (PetAwayNote{K::mac, L::mac, std::nullopt, at(1), R::call}));
    // Recall raises the version like any other move; otherwise the departure could win a later
    // merge and take the pet away again.
    EXPECT_EQ(leaving.state.version, 6);
    // An open call window must not outlive the recall, or a later remote state could be answered
    // with a retry of a call that no longer matters.
    EXPECT_FALSE(leaving.freshCallUntil.has_value());

    // A travel from this Mac to itself, a travel coming in and a settled pet: none of them is
    // leaving, so recall returns false.
    for (auto state : {travelingState(travel(K::mac, "mac-1", K::mac, "mac-1")),
                       travelingState(travel(K::iphone, "phone-1", K::mac, "mac-1")),
                       settledState(L::mac, "mac-1")}) {
        auto p = onThisMac(state);
        const PetPresence before = p;
        EXPECT_FALSE(p.recallDeparture(R::call, at(1)));
        // A refused recall must leave no trace, not even a new version or stamp.
        EXPECT_EQ(p, before);
    }
}

}  // namespace
}  // namespace nappaw
