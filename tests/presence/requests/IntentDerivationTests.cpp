// The two intent rules over small states: a travel to or from this device, own
// follow-you and skin changes and their freshness, the holder, and the relay's baseline.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "presence/transport/IntentDerivation.hpp"

namespace nappaw {
namespace {

// Checks two rules that turn a pet's state into the intent this device sends, or into none.
// intentForState() works from the state alone, while reconcilingIntent() also weighs the baseline,
// the state the relay is taken to have. Both tables start from baseState(), where the phone holds
// the pet and made the last changes, and small builders alter the fields a case is about. This id
// stands for the own device throughout, always paired with the kind mac.
constexpr std::string_view kHere = "mac-here";
// The moment of the state's last update, in milliseconds. Times in the cases are offsets from it,
// so an own change at 0 or later is fresh and one below 0 is stale.
constexpr std::int64_t kUpdated = 1'765'000'000'000;

PresenceDate at(std::int64_t offsetMillis) { return PresenceDate::fromMillis(kUpdated + offsetMillis); }

// An end without an id is named by its kind alone, and then the kind decides whether it means this
// device.
PetTravel travel(PetDeviceKind from, std::optional<std::string> fromId, PetDeviceKind to,
                 std::optional<std::string> toId, PetTravelReason reason) {
    PetTravel t;
    t.from = from;
    t.fromDeviceId = std::move(fromId);
    t.to = to;
    t.toDeviceId = std::move(toId);
    t.reason = reason;
    t.startedAt = at(0);
    return t;
}

// A state last updated by the phone, the pet on the phone, no own changes.
PetState baseState() {
    PetState s;
    // Skin and follow-you are dated five seconds before the update and credited to the phone, so
    // neither is own or fresh until a builder changes it.
    s.activeSkinId = "builtin.77art";
    s.skinUpdatedAt = at(-5000);
    s.skinUpdatedBy = "iphone-1";
    s.followYouEnabled = true;
    s.followUpdatedAt = at(-5000);
    s.followUpdatedBy = "iphone-1";
    s.location = PetLocation::iphone;
    s.holderDeviceId = "iphone-1";
    s.version = 4;
    s.updatedBy = "iphone-1";
    s.updatedAt = at(0);
    return s;
}

PetState traveling(PetTravel t) {
    PetState s = baseState();
    s.location = PetLocation::traveling;
    // Nobody holds the pet on its way, so the phone's hold from baseState() has to be cleared.
    s.holderDeviceId.reset();
    s.travel = std::move(t);
    return s;
}

struct IntentCase {
    const char* name;
    PetState state;
    // None means that there is nothing to tell.
    std::optional<PetIntent> expected;
};

class IntentForStateTest : public ::testing::TestWithParam<IntentCase> {};

TEST_P(IntentForStateTest, RestatesThisDevicesLatestChange) {
    const auto& c = GetParam();
    EXPECT_EQ(intentForState(c.state, kHere, PetDeviceKind::mac), c.expected);
}

// Makes the follow-you change this device's own and leaves the skin to the phone. Only the
// holder's id is set and the location stays iphone, so a case expecting "arrive" shows that the id
// is enough.
IntentCase withFollow(const char* name, std::int64_t followOffset, bool enabled, std::optional<std::string> holder,
                      std::optional<PetIntent> expected) {
    PetState s = baseState();
    s.followUpdatedBy = std::string(kHere);
    s.followUpdatedAt = at(followOffset);
    s.followYouEnabled = enabled;
    s.holderDeviceId = std::move(holder);
    return {name, s, std::move(expected)};
}

// Credits both changes to this device, with the phone still holding the pet, so the two times
// alone decide. Follow-you keeps the base value true, which is why a win for it reads
// setFollow(true).
IntentCase withBoth(const char* name, std::int64_t followOffset, std::int64_t skinOffset,
                    std::optional<PetIntent> expected) {
    PetState s = baseState();
    s.followUpdatedBy = std::string(kHere);
    s.followUpdatedAt = at(followOffset);
    s.skinUpdatedBy = std::string(kHere);
    s.skinUpdatedAt = at(skinOffset);
    s.activeSkinId = "builtin.zodu";
    return {name, s, std::move(expected)};
}

// The phone stays the holder, so even a stale skin change is restated: nothing ranks between it
// and the answer.
IntentCase withSkin(const char* name, std::int64_t skinOffset, std::optional<PetIntent> expected) {
    PetState s = baseState();
    s.skinUpdatedBy = std::string(kHere);
    s.skinUpdatedAt = at(skinOffset);
    s.activeSkinId = "builtin.blob";
    return {name, s, std::move(expected)};
}

// The cases fix an order: a travel touching this device, then a fresh own change, then holding the
// pet, then a stale own change. For staleFollowHeldHere, -10 is before the update, so the change
// is not fresh and the holder gives "arrive". With the phone as holder the same age gives
// setFollow(false). On leaving, bedtime and remind keep their reason, while stretchDone and
// timeoutFallback become deviceAway.
INSTANTIATE_TEST_SUITE_P(
    Cases, IntentForStateTest,
    ::testing::Values(
        // A travel ending here, named by kind only: "follow" stays, every other reason is "call".
        IntentCase{"toHereByKindFollow",
                   traveling(travel(PetDeviceKind::iphone, "iphone-1", PetDeviceKind::mac, std::nullopt,
                                    PetTravelReason::follow)),
                   PetIntent::call(PetTravelReason::follow)},
        IntentCase{"toHereByKindRemind",
                   traveling(travel(PetDeviceKind::iphone, "iphone-1", PetDeviceKind::mac, std::nullopt,
                                    PetTravelReason::remind)),
                   PetIntent::call(PetTravelReason::call)},
        IntentCase{"toHereById",
                   traveling(travel(PetDeviceKind::iphone, "iphone-1", PetDeviceKind::mac, std::string(kHere),
                                    PetTravelReason::call)),
                   PetIntent::call(PetTravelReason::call)},
        // Named for another Mac: not here, though the kind matches.
        IntentCase{"toOtherMacById",
                   traveling(travel(PetDeviceKind::iphone, "iphone-1", PetDeviceKind::mac, "mac-other",
                                    PetTravelReason::call)),
                   std::nullopt},
        IntentCase{"fromHereBedtime",
                   traveling(travel(PetDeviceKind::mac, std::string(kHere), PetDeviceKind::iphone, "iphone-1",
                                    PetTravelReason::bedtime)),
                   PetIntent::leave(PetTravelReason::bedtime)},
        IntentCase{"fromHereRemind",
                   traveling(travel(PetDeviceKind::mac, std::nullopt, PetDeviceKind::watch, std::nullopt,
                                    PetTravelReason::remind)),
                   PetIntent::leave(PetTravelReason::remind)},
        IntentCase{"fromHereStretch",
                   traveling(travel(PetDeviceKind::mac, std::string(kHere), PetDeviceKind::iphone, "iphone-1",
                                    PetTravelReason::stretchDone)),
                   PetIntent::leave(PetTravelReason::deviceAway)},
        IntentCase{"fromHereTimeout",
                   traveling(travel(PetDeviceKind::mac, std::string(kHere), PetDeviceKind::iphone, "iphone-1",
                                    PetTravelReason::timeoutFallback)),
                   PetIntent::leave(PetTravelReason::deviceAway)},
        // No own change and the pet elsewhere.
        IntentCase{"nothingOwn", baseState(), std::nullopt},
        // Own follow-you change at or after the last update wins over the holder.
        withFollow("freshFollowEqualTime", 0, false, std::string(kHere), PetIntent::setFollow(false)),
        withFollow("freshFollowLater", 10, true, "iphone-1", PetIntent::setFollow(true)),
        // An older own change: the holder decides, else it is restated.
        withFollow("staleFollowHeldHere", -10, true, std::string(kHere), PetIntent::arrive()),
        withFollow("staleFollowHeldElsewhere", -10, false, "iphone-1", PetIntent::setFollow(false)),
        withSkin("freshSkin", 0, PetIntent::setSkin("builtin.blob")),
        withSkin("staleSkin", -1, PetIntent::setSkin("builtin.blob")),
        // Both own and fresh: the later one, a tie to follow-you.
        withBoth("bothFreshTie", 5, 5, PetIntent::setFollow(true)),
        withBoth("bothFreshSkinLater", 5, 6, PetIntent::setSkin("builtin.zodu")),
        withBoth("bothStaleTie", -7, -7, PetIntent::setFollow(true)),
        withBoth("bothStaleSkinLater", -9, -7, PetIntent::setSkin("builtin.zodu")),
        [] {
            // A travel between two other devices still looks at own changes.
            PetState s = traveling(
                travel(PetDeviceKind::iphone, "iphone-1", PetDeviceKind::watch, "watch-1", PetTravelReason::remind));
            // Neither end of the travel is this device, by id or by kind, so the rule moves on.
            // Offset 0 counts as fresh.
            s.followUpdatedBy = std::string(kHere);
            s.followUpdatedAt = at(0);
            return IntentCase{"otherTravelOwnFollow", s, PetIntent::setFollow(true)};
        }(),
        [] {
            PetState s = baseState();
            // With no own change in the state, holding the pet is the one thing left to report.
            s.holderDeviceId = std::string(kHere);
            s.location = PetLocation::mac;
            return IntentCase{"heldHere", s, PetIntent::arrive()};
        }()),
    [](const auto& info) { return std::string(info.param.name); });

TEST(IntentForState, AnEmptyIdNamesNoDevice) {
    // Blank names on both sides would be equal in a plain comparison: the empty own id would match
    // the changes and the holder, and the result would be an intent such as "arrive". An empty id
    // therefore has to match nothing.
    PetState s = baseState();
    s.followUpdatedBy.clear();
    s.skinUpdatedBy.clear();
    s.holderDeviceId = std::string();
    EXPECT_EQ(intentForState(s, "", PetDeviceKind::mac), std::nullopt);
}

struct ReconcileCase {
    const char* name;
    PetState state;
    // What the relay is taken to know, or none when there is no such knowledge.
    std::optional<PetState> baseline;
    std::optional<PetIntent> expected;
};

class ReconcilingIntentTest : public ::testing::TestWithParam<ReconcileCase> {};

TEST_P(ReconcilingIntentTest, TellsTheRelayWhatItLacks) {
    const auto& c = GetParam();
    EXPECT_EQ(reconcilingIntent(c.state, kHere, c.baseline, PetDeviceKind::mac), c.expected);
}

// Serves as the state in some cases and as the baseline in others. The changes in it remain the
// phone's, so the hold alone is tested.
PetState heldHere() {
    PetState s = baseState();
    s.location = PetLocation::mac;
    s.holderDeviceId = std::string(kHere);
    return s;
}

// The separate flag tells a missing note from a note without a reason, which the optional reason
// alone could not express.
PetState awayWithNote(std::optional<PetTravelReason> reason, bool withNote) {
    PetState s = baseState();
    // The note says that the pet left a Mac for the phone, a little before the last update.
    if (withNote) s.note = PetAwayNote{PetDeviceKind::mac, PetLocation::iphone, std::nullopt, at(-100), reason};
    return s;
}

// Holding the pet gives "arrive" even if the relay agrees. With the pet elsewhere, something is
// said only when the baseline still has it here: then this device leaves, with the note's reason
// if that is remind or bedtime and deviceAway otherwise. So relayHoldsHereFollowNote turns follow
// into deviceAway, while elsewhereRelayAgrees gives none. Travels to or from this device are
// reported as in the first table, whatever the baseline.
INSTANTIATE_TEST_SUITE_P(
    Cases, ReconcilingIntentTest,
    ::testing::Values(
        ReconcileCase{"travelToHere",
                      traveling(travel(PetDeviceKind::iphone, "iphone-1", PetDeviceKind::mac, std::nullopt,
                                       PetTravelReason::follow)),
                      heldHere(), PetIntent::call(PetTravelReason::follow)},
        ReconcileCase{"travelFromHere",
                      traveling(travel(PetDeviceKind::mac, std::string(kHere), PetDeviceKind::iphone, "iphone-1",
                                       PetTravelReason::bedtime)),
                      std::nullopt, PetIntent::leave(PetTravelReason::bedtime)},
        [] {
            // Another pair's travel: nothing to say, whatever own changes there are.
            PetState s = traveling(
                travel(PetDeviceKind::iphone, "iphone-1", PetDeviceKind::watch, "watch-1", PetTravelReason::remind));
            // The same kind of travel yields setFollow in the first table. Here it yields none,
            // even though the baseline still has the pet on this device.
            s.followUpdatedBy = std::string(kHere);
            return ReconcileCase{"otherTravel", s, heldHere(), std::nullopt};
        }(),
        ReconcileCase{"heldHereNoBaseline", heldHere(), std::nullopt, PetIntent::arrive()},
        ReconcileCase{"heldHereRelayAgrees", heldHere(), heldHere(), PetIntent::arrive()},
        ReconcileCase{"elsewhereNoBaseline", baseState(), std::nullopt, std::nullopt},
        ReconcileCase{"elsewhereRelayAgrees", baseState(), baseState(), std::nullopt},
        ReconcileCase{"relayHoldsHereRemindNote", awayWithNote(PetTravelReason::remind, true), heldHere(),
                      PetIntent::leave(PetTravelReason::remind)},
        ReconcileCase{"relayHoldsHereBedtimeNote", awayWithNote(PetTravelReason::bedtime, true), heldHere(),
                      PetIntent::leave(PetTravelReason::bedtime)},
        ReconcileCase{"relayHoldsHereFollowNote", awayWithNote(PetTravelReason::follow, true), heldHere(),
                      PetIntent::leave(PetTravelReason::deviceAway)},
        ReconcileCase{"relayHoldsHereNoteWithoutReason", awayWithNote(std::nullopt, true), heldHere(),
                      PetIntent::leave(PetTravelReason::deviceAway)},
        ReconcileCase{"relayHoldsHereNoNote", awayWithNote(std::nullopt, false), heldHere(),
                      PetIntent::leave(PetTravelReason::deviceAway)}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PetIntentName, IsTheWireName) {
    EXPECT_EQ(PetIntent::call(PetTravelReason::call).name(), "call");
    // The name depends on the kind of intent alone: a leave without a reason has the same name as
    // one with it, and the values given to the others do not show in theirs.
    EXPECT_EQ(PetIntent::leave(std::nullopt).name(), "leave");
    EXPECT_EQ(PetIntent::setFollow(true).name(), "setFollow");
    EXPECT_EQ(PetIntent::setSkin("x").name(), "setSkin");
    EXPECT_EQ(PetIntent::arrive().name(), "arrive");
}

}  // namespace
}  // namespace nappaw
