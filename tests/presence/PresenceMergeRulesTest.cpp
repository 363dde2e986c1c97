/*
 * Checks how two copies of the shared pet state are combined and what one device tells its user
 * about the outcome. Place, skin and the follow-you switch are merged separately, each by its own
 * stamps, and the merge must give the same winner whichever side is local. The first three tests
 * call the pure merge and clamp functions. The last two pass a received state through
 * applyRemoteState on a presence for Mac "m", which merges it, returns notices and may restart a
 * call that has just lost a race.
 */
#include <gtest/gtest.h>

#include "PresenceFixtures.hpp"

namespace nappaw {
namespace {

using namespace nappaw::testing;
using K = PetDeviceKind;
using L = PetLocation;
using R = PetTravelReason;
using Notice = PresenceNotice;

// A state that `by` moved to `location`, with version `version`.
PetState movedBy(std::string by, std::int64_t version, PetState s) {
    // Sets only the place stamps; the skin and follow stamps stay as the fixture made them, so a
    // test can move one facet without the others.
    s.version = version;
    s.updatedBy = std::move(by);
    // One shared time ties the states built here on updatedAt, which leaves version and then
    // writer to decide unless a test changes the time. It lies before at(0), so the clamp on
    // future stamps does not touch it.
    s.updatedAt = at(-1);
    return s;
}

// Each step makes the expected winner worse on the later criteria, so a pass proves the order of
// the checks and not just their presence. Merges are run in both directions where the devices have
// to converge.
TEST(PresenceModelMerge, PlaceGoesByVersionThenWriterThenTimeThenDeparture) {
    const PetState local = movedBy("m", 6, settledState(L::mac, "m"));
    // Version 7 beats 6 although the writer "a" sorts below "m" and the time is far older.
    PetState newerVersion = movedBy("a", 7, settledState(L::iphone, "p"));
    newerVersion.updatedAt = at(-5000);
    EXPECT_EQ(PetState::merge(local, newerVersion, at(0)).location, L::iphone);
    EXPECT_EQ(PetState::merge(newerVersion, local, at(0)).location, L::iphone);

    // With both versions at 6 the writers are compared as text: "z" is above "m" and wins despite
    // a time 5000 seconds back.
    PetState greaterWriter = movedBy("z", 6, settledState(L::iphone, "p"));
    greaterWriter.updatedAt = at(-5000);
    EXPECT_EQ(PetState::comparePlace(greaterWriter, local), 1);
    EXPECT_EQ(PetState::merge(local, greaterWriter, at(0)).location, L::iphone);

    // Copying local ties version and writer, so only the later time can make comparePlace return
    // 1.
    PetState later = local;
    later.updatedAt = at(0);
    later.location = L::watch;
    EXPECT_EQ(PetState::comparePlace(later, local), 1);

    PetTravel t = travel(K::iphone, "p", K::mac, "m");
    // The two travels differ only in departBy. On an otherwise full tie the one with a departure
    // time wins from either side, so a planned departure is not lost by merging with a copy that
    // lacks it.
    const PetState plain = movedBy("p", 6, travelingState(t));
    t.departBy = at(3);
    const PetState withDeparture = movedBy("p", 6, travelingState(t));
    EXPECT_EQ(PetState::merge(plain, withDeparture, at(0)).travel, t);
    EXPECT_EQ(PetState::merge(withDeparture, plain, at(0)).travel, t);
    EXPECT_EQ(PetState::comparePlace(plain, plain), 0);
    // Merging a state with itself must change nothing, since the same state can be received again.
    EXPECT_EQ(PetState::merge(plain, plain, at(0)), plain);
}

TEST(PresenceModelMerge, SkinAndFollowAreTheirOwnFacets) {
    PetState local = movedBy("m", 6, settledState(L::mac, "m"));
    // Version 5 loses the place to 6, while the newer skin stamp still wins the skin. A merge that
    // took one whole state would fail one of the two checks below.
    PetState received = movedBy("p", 5, settledState(L::iphone, "p"));
    received.activeSkinId = "builtin.11art";
    received.skinUpdatedAt = at(600);  // ten minutes ahead of this clock
    const PetState merged = PetState::merge(local, received, at(0));
    EXPECT_EQ(merged.location, L::mac);  // the lower version loses the place
    EXPECT_EQ(merged.activeSkinId, "builtin.11art");
    // A stamp may lie at most 300 seconds past the receiver's clock, so 600 is cut to 300. Without
    // the limit, a device with a fast clock would keep winning until the others caught up.
    EXPECT_EQ(merged.skinUpdatedAt, at(300));

    // Full ties on the stamps: every device picks the same side.
    PetState a = local, b = local;
    // Nothing but the value differs now, so the greater skin id wins, in either argument order.
    a.activeSkinId = "aaa";
    b.activeSkinId = "bbb";
    EXPECT_EQ(PetState::merge(a, b, at(0)).activeSkinId, "bbb");
    EXPECT_EQ(PetState::merge(b, a, at(0)).activeSkinId, "bbb");
    a.followYouEnabled = false;
    b.followYouEnabled = true;
    // On equal follow stamps, on wins over off.
    EXPECT_TRUE(PetState::merge(a, b, at(0)).followYouEnabled);
    EXPECT_TRUE(PetState::merge(b, a, at(0)).followYouEnabled);
    b.followUpdatedBy = "a";  // lower writer, same time
    // The writer is compared before the value: b's writer "a" is the lower one, so a's off wins
    // although b says on.
    EXPECT_FALSE(PetState::merge(a, b, at(0)).followYouEnabled);
}

TEST(PresenceModelMerge, FutureStampsAreClampedAndRounded) {
    PetState s = settledState(L::traveling, std::nullopt);
    s.travel = travel(K::mac, "m", K::iphone, "p", R::call, 1000);
    // A departure or expiry may properly lie well ahead, so these two times must come through
    // unclamped, while the times of things that have already happened are cut to at(300).
    s.travel->departBy = at(5000);
    s.visit = PetVisit{"f", "n", K::mac, std::nullopt, at(1000), at(9000)};
    s.note = PetAwayNote{K::mac, L::iphone, std::nullopt, at(1000), std::nullopt};
    s.lastArrivedAt = at(1000);
    // 0.4 milliseconds past the clock is well inside the limit, so this value tests rounding
    // alone: stamps are kept in whole milliseconds and it becomes at(0).
    s.updatedAt = at(0.0004);
    const PetState c = s.clampingFutureStamps(at(0));
    EXPECT_EQ(c.travel->startedAt, at(300));
    EXPECT_EQ(c.visit->startedAt, at(300));
    EXPECT_EQ(c.note->leftAt, at(300));
    EXPECT_EQ(c.lastArrivedAt, at(300));
    EXPECT_EQ(c.updatedAt, at(0));
    EXPECT_EQ(c.travel->departBy, at(5000));
    EXPECT_EQ(c.visit->expiresAt, at(9000));
    // A stamp that is not ahead of the limit passes through unchanged.
    EXPECT_EQ(c.skinUpdatedAt, s.skinUpdatedAt);
}

// One received state as seen by Mac "m". freshCallUntil and now are seconds for at(); without
// freshCallUntil the device has no recent call to defend. An empty expected list means the change
// must stay silent, and the order of notices counts.
struct NoticeCase {
    const char* name;
    PetState local;
    PetState received;
    std::optional<double> freshCallUntil;
    double now;
    std::vector<PresenceNotice> expected;
};

// The switch needs its own time and writer, because the follow facet is merged by those and not by
// the place version.
PetState followOffAsP(PetState s) {
    s.followYouEnabled = false;
    s.followUpdatedAt = at(-1);
    s.followUpdatedBy = "p";
    return s;
}

PetState visitingFriend() {
    PetState s = movedBy("p", 6, settledState(L::visiting, std::nullopt));
    s.visit = PetVisit{"f-1", "小明", K::iphone, "p", at(-1), std::nullopt};
    return s;
}

PetState withNote(PetState s, PetAwayNote note) {
    s.note = note;
    return s;
}

// Two states built with this helper share the skin time, so between them the greater id decides:
// "skin.b" replaces "skin.a" in the last case below.
PetState withSkin(PetState s, std::string skin) {
    s.activeSkinId = std::move(skin);
    s.skinUpdatedAt = at(-1);
    return s;
}

TEST(PresenceModelMerge, NoticesFromThisDevicesPointOfView) {
    const PetState here = movedBy("m", 5, settledState(L::mac, "m"));
    const PetState onPhone = movedBy("p", 5, settledState(L::iphone, "p"));
    const PetState leaving = movedBy("m", 6, travelingState(travel(K::mac, "m", K::iphone, "p")));
    // The call made from this Mac has version 6 and writer "m". The rival states at version 6 are
    // written by "p" or "w", which sort higher, so they win the merge and the case becomes a lost
    // race.
    const PetState called = movedBy("m", 6, travelingState(travel(K::iphone, "p", K::mac, "m")));
    const PetState toWatchForReminder =
        movedBy("p", 6, travelingState(travel(K::iphone, "p", K::watch, "w", R::remind)));
    const PetState watchCalled = movedBy("w", 6, travelingState(travel(K::iphone, "p", K::watch, "w")));
    // departBy lies after both clock values used with this travel, 0 and 1, so the pet has not
    // left yet and no arrival is announced.
    const PetTravel departing = [] {
        PetTravel t = travel(K::iphone, "p", K::mac, "m");
        t.departBy = at(5);
        return t;
    }();

    // The fresh-call cases share a window ending at 2.4. At 1 a rival reminder is answered by
    // calling again, while a rival call is accepted as a loss; at 3 the window is over and the
    // reminder wins too. With follow-you off, place changes give no notice but a new skin still
    // does.
    const NoticeCase cases[] = {
        {"same state", here, here, std::nullopt, 0, {}},
        {"taken from here", here, movedBy("p", 6, settledState(L::iphone, "p")), std::nullopt, 0,
         {Notice{Notice::LostClaimWhileHere{L::iphone, "p"}}}},
        {"taken before anyone claimed it", movedBy("m", 0, settledState(L::mac, "m")),
         movedBy("p", 1, settledState(L::iphone, "p")), std::nullopt, 0, {}},
        {"called away from here", here, movedBy("w", 6, travelingState(travel(K::mac, "m", K::watch, "w"))),
         std::nullopt, 0, {Notice{Notice::LeftHere{K::watch, R::call}}}},
        {"coming here", onPhone, movedBy("p", 6, travelingState(travel(K::iphone, "p", K::mac, "m", R::follow))),
         std::nullopt, 0, {Notice{Notice::IncomingHere{K::iphone, R::follow}}}},
        {"coming here, departure not acted out yet", onPhone, movedBy("p", 6, travelingState(departing)),
         std::nullopt, 0, {}},
        {"pending departure while this call is fresh", called, movedBy("p", 7, travelingState(departing)), 2.4,
         1, {}},
        {"back here after another device's time-out", leaving,
         withNote(movedBy("p", 7, settledState(L::mac, "m")),
                  PetAwayNote{K::mac, L::mac, std::nullopt, at(-1), R::timeoutFallback}),
         std::nullopt, 0, {Notice{Notice::TravelTimedOut{K::mac, true}}}},
        {"back here, recalled", leaving, movedBy("p", 7, settledState(L::mac, "m")), std::nullopt, 0, {}},
        {"call race lost to a settled pet", called, movedBy("w", 7, settledState(L::watch, "w")), std::nullopt,
         0, {Notice{Notice::LostCallRace{L::watch, "w"}}}},
        {"call retried once", called, toWatchForReminder, 2.4, 1, {Notice{Notice::RecalledAfterRace{}}}},
        {"race against another call", called, watchCalled, 2.4, 1,
         {Notice{Notice::LostCallRace{L::traveling, "w"}}}},
        {"race after the window", called, toWatchForReminder, 2.4, 3,
         {Notice{Notice::LostCallRace{L::traveling, "p"}}}},
        {"friend visit begins", onPhone, visitingFriend(), std::nullopt, 0,
         {Notice{Notice::VisitStarted{"小明"}}}},
        {"friend visit ends", visitingFriend(), movedBy("p", 7, settledState(L::iphone, "p")), std::nullopt, 0,
         {Notice{Notice::VisitEnded{"小明"}}}},
        {"follow-you off: skin only", here,
         withSkin(followOffAsP(movedBy("p", 6, settledState(L::iphone, "p"))), "builtin.11art"), std::nullopt, 0,
         {Notice{Notice::SkinSynced{"builtin.11art"}}}},
        {"skin, visit and place in order", withSkin(visitingFriend(), "skin.a"),
         withSkin(movedBy("p", 7, travelingState(travel(K::iphone, "p", K::mac, "m"))), "skin.b"), std::nullopt,
         0, {Notice{Notice::SkinSynced{"skin.b"}}, Notice{Notice::VisitEnded{"小明"}},
          Notice{Notice::IncomingHere{K::iphone, R::call}}}},
    };
    for (const auto& c : cases) {
        // Each case gets a new presence, because applyRemoteState changes the one it is called on.
        auto p = presenceOn(device("m", K::mac), c.local, {device("p", K::iphone), device("w", K::watch)});
        if (c.freshCallUntil) {
            p.freshCallUntil = at(*c.freshCallUntil);
            // Marks the single retry as still available; without it the retry case could not pass.
            p.retriedFreshCall = false;
        }
        EXPECT_EQ(p.applyRemoteState(c.received, at(c.now)), c.expected) << c.name;
    }
}

TEST(PresenceModelMerge, AFreshCallIsRetriedOnlyOnce) {
    auto p = presenceOn(device("m", K::mac), movedBy("p", 5, settledState(L::iphone, "p")),
                        {device("p", K::iphone), device("w", K::watch)});
    // The pet was at version 5, so this call is version 6 written by "m".
    ASSERT_TRUE(p.beginTravel(K::mac, "m", R::call, at(0)).isStarted());
    p.freshCallUntil = at(PetPresence::kFreshCallWindowSeconds);
    p.retriedFreshCall = false;

    // Ties the call at version 6 and wins by writer, "p" over "m", which sets off the retry.
    PetState reminder = movedBy("p", 6, travelingState(travel(K::iphone, "p", K::watch, "w", R::remind)));
    EXPECT_EQ(p.applyRemoteState(reminder, at(1)), std::vector{Notice{Notice::RecalledAfterRace{}}});
    EXPECT_EQ(p.retriedFreshCall, true);
    // Closing the window together with setting the flag is what limits the call to one retry.
    EXPECT_FALSE(p.freshCallUntil.has_value());
    ASSERT_TRUE(p.state.travel.has_value());
    EXPECT_TRUE(p.state.travel->isHeadingTo("m", K::mac));
    EXPECT_EQ(p.state.travel->from, K::iphone);
    // The retry builds on the state that won, 6 + 1 = 7, so it outranks the reminder when the
    // other devices merge it.
    EXPECT_EQ(p.state.version, 7);

    // Version 8 beats the retry's 7. The time is still early, but the retry is spent, so the loss
    // is now reported and not fought again.
    reminder.version = 8;
    EXPECT_EQ(p.applyRemoteState(reminder, at(1.5)),
              (std::vector{Notice{Notice::LostCallRace{L::traveling, "p"}}}));
}

}  // namespace
}  // namespace nappaw
