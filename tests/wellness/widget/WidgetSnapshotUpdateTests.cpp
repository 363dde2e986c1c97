/*
 * Checks the writing side: an edit is made on a draft, its values are brought into range and
 * stored in the day record and the widgets' own record, and a reload is asked for when the visible
 * state has changed. Tests on the fixture go through the stores and read both records back. Those
 * on a bare draft look only at the named changes and touch no store. The last group calls the
 * public entry points, which make such edits from their arguments. Cups and millilitres describe
 * the same water, so changing one has to carry the other along.
 */
#include <limits>

#include "wellness/WidgetSnapshotReloader.hpp"
#include "wellness/widget/WidgetFixture.hpp"

namespace nappaw::widgettest {
namespace {


TEST_F(WidgetTest, ChangedCupsWriteTheirMillilitresAndTheWaterGoal) {
    WidgetSupplementalState s;
    s.drinkCups = 2;
    s.updatedAt = at(9, 0);
    putSupplemental(s);
    TodayState t;
    t.waterML = 500;
    t.updatedAt = at(9, 0);
    putToday(t);

    // Only the cups are edited; 3 cups of 250 ml give the 750 ml written to the day record,
    // replacing the earlier 500.
    const WidgetSnapshot snap = update(at(10, 0), [](WidgetDraft& d) { d.drinkCups = 3; });
    EXPECT_EQ(today().waterML, 750);
    EXPECT_EQ(today().waterGoalML, 8 * 250);
    EXPECT_EQ(today().mood, "normal");
    EXPECT_EQ(today().updatedAt, at(10, 0));
    EXPECT_EQ(supplemental().drinkCups, 3);
    EXPECT_EQ(supplemental().updatedAt, at(10, 0));
    EXPECT_EQ(snap.drinkCups, 3);
    EXPECT_EQ(snap.waterML, 750);
    EXPECT_TRUE(snap.hasDataToday);
}

TEST_F(WidgetTest, ChangedMillilitresWriteTheirCups) {
    update(at(10, 0), [](WidgetDraft& d) {
        // The size is raised before it is used: 420 / 50 gives 8 whole cups, where 20 would have
        // given 21. The millilitres stay at 420 and are not rounded to full cups.
        d.cupSizeML = 20;  // counts as 50 ml
        d.waterML = 420;
    });
    EXPECT_EQ(supplemental().drinkCups, 8);
    EXPECT_EQ(supplemental().cupSizeML, 50);
    EXPECT_EQ(today().waterML, 420);
}

TEST_F(WidgetTest, OutsideCountsSaturateInsteadOfWrapping) {
    update(at(10, 0), [](WidgetDraft& d) {
        // Multiplied by the cup size these would overflow, so the millilitres stop at kMax.
        d.drinkCups = kMax;
        d.drinkGoalCups = kMax;
    });
    EXPECT_EQ(today().waterML, kMax);
    EXPECT_EQ(today().waterGoalML, kMax);
    EXPECT_EQ(supplemental().drinkCups, kMax);

    update(at(10, 1), [](WidgetDraft& d) {
        // Counts and the chase level are raised to 0, but a goal to 1, so that it stays above
        // zero.
        d.standDone = -3;
        d.standGoal = -3;
        d.chaseLevel = -2;
    });
    EXPECT_EQ(today().standDone, 0);
    EXPECT_EQ(today().standGoal, 1);
    EXPECT_EQ(supplemental().chaseLevel, 0);
}

TEST_F(WidgetTest, FirstUpdateReloadsAndAnUpdateThatChangesNothingDoesNot) {
    // The edit changes nothing, but with no earlier reload the first update still asks for one.
    update(at(10, 0), [](WidgetDraft&) {});
    EXPECT_EQ(center.reloads(), 1u);
    EXPECT_EQ(center.kinds, (std::vector<std::string>{"PelkoToday", "PelkoWater", "PelkoStretch"}));

    // Five minutes on, the one-minute limit no longer holds a reload back. None comes because
    // nothing changed, and the empty pending state shows that it was not merely put off.
    loop.setEpochMillis(at(10, 5));
    update(at(10, 5), [](WidgetDraft&) {});
    EXPECT_EQ(center.reloads(), 1u);
    EXPECT_FALSE(reloads.hasPending());

    update(at(10, 6), [](WidgetDraft&) {}, /*force=*/true);
    EXPECT_EQ(center.reloads(), 2u);
}

TEST_F(WidgetTest, MovingTheNextReminderToAnotherMinuteAsksForAReload) {
    update(at(10, 0), [](WidgetDraft& d) { d.nextReminderAt = at(10, 30); });
    loop.setEpochMillis(at(10, 5));
    // 40 s later but still 10:30, so widgets that show whole minutes look the same; 10:31 below
    // does not.
    update(at(10, 5), [](WidgetDraft& d) { d.nextReminderAt = at(10, 30, 40); });
    EXPECT_EQ(center.reloads(), 1u);  // same minute
    update(at(10, 6), [](WidgetDraft& d) { d.nextReminderAt = at(10, 31); });
    EXPECT_EQ(center.reloads(), 2u);
}

TEST_F(WidgetTest, ReloadsRequestedInsideTheMinuteWaitForItsEnd) {
    update(at(10, 0), [](WidgetDraft& d) { d.standDone = 1; });
    loop.setEpochMillis(at(10, 0, 10));
    // The second change comes 10 s after the first reload, so its own waits the remaining 50 s.
    update(at(10, 0, 10), [](WidgetDraft& d) { d.standDone = 2; });
    EXPECT_EQ(center.reloads(), 1u);
    EXPECT_TRUE(reloads.hasPending());
    loop.advance(49.9);
    EXPECT_EQ(center.reloads(), 1u);
    loop.advance(0.1);
    EXPECT_EQ(center.reloads(), 2u);
}

TEST_F(WidgetTest, ANewDayStartsFromZeroWithoutPosterOrChase) {
    WidgetSupplementalState s;
    s.posterFrame = WidgetPosterFrame::slowblink;
    s.posterFrameKind = "stand";
    s.posterFrameSetAt = at(21, 0, 0, -1);
    s.chaseLevel = 2;
    s.activeReminderKind = "stand";
    s.chaseSetAt = at(21, 0, 0, -1);
    s.drinkCups = 6;
    s.updatedAt = at(21, 0, 0, -1);
    putSupplemental(s);
    TodayState t;
    t.standDone = 9;
    t.waterML = 1500;
    t.nextReminderAt = at(21, 50, 0, -1);
    t.updatedAt = at(21, 0, 0, -1);
    putToday(t);

    // The checks inside the edit would pass unnoticed if it were not called, so the flag proves
    // that it ran.
    bool sawDraft = false;
    update(at(9, 0), [&](WidgetDraft& d) {
        sawDraft = true;
        // The draft has already been reset for the new day when the edit sees it, so an edit adds
        // to zero and not to yesterday's counts.
        EXPECT_EQ(d.standDone, 0);
        EXPECT_EQ(d.drinkCups, 0);
        EXPECT_FALSE(d.posterFrame);
        EXPECT_EQ(d.chaseLevel, 0);
        EXPECT_FALSE(d.nextReminderAt);  // in the past on a new day
    });
    ASSERT_TRUE(sawDraft);
    EXPECT_EQ(today().standDone, 0);
    EXPECT_FALSE(today().nextReminderAt);
    EXPECT_FALSE(supplemental().posterFrame);
    // The set times are cleared with the poster and chase they belong to.
    EXPECT_FALSE(supplemental().posterFrameSetAt);
    EXPECT_FALSE(supplemental().chaseSetAt);
    EXPECT_EQ(supplemental().drinkCups, 0);
}

TEST_F(WidgetTest, TimeStampsRenewOnlyForWhatChanged) {
    update(at(10, 0), [](WidgetDraft& d) {
        d.chaseLevel = 2;
        d.activeReminderKind = "sedentary";
        d.petPlace = WidgetPetPlace::iphone;
    });
    EXPECT_EQ(supplemental().chaseSetAt, at(10, 0));
    EXPECT_EQ(supplemental().petPlaceUpdatedAt, at(10, 0));

    // An edit elsewhere leaves both times alone. The end of a chase is counted from its set time,
    // so renewing it here would make the chase last longer with each unrelated update.
    update(at(10, 3), [](WidgetDraft& d) { d.standDone = 1; });
    EXPECT_EQ(supplemental().chaseSetAt, at(10, 0));
    EXPECT_EQ(supplemental().petPlaceUpdatedAt, at(10, 0));

    // A new level counts as a change of the chase and starts its time again.
    update(at(10, 4), [](WidgetDraft& d) { d.chaseLevel = 3; });
    EXPECT_EQ(supplemental().chaseSetAt, at(10, 4));

    // With neither a place nor a flag left, the time has nothing to date and is removed as well.
    update(at(10, 5), [](WidgetDraft& d) {
        d.petPlace.reset();
        d.isPetHere.reset();
    });
    EXPECT_FALSE(supplemental().petPlaceUpdatedAt);
}

// --- The named changes on a draft ---

TEST(WidgetDraftChanges, SettingsWithTheChasedReminderOffEndTheChaseAndItsPoster) {
    // The airplane frame belongs to a chase, so it goes when turning off drink reminders ends the
    // drink chase. Both did-update marks are set along with it.
    WidgetDraft d;
    d.chaseLevel = 3;
    d.activeReminderKind = "drink";
    d.posterFrame = WidgetPosterFrame::airplane;
    ReminderSettings settings;
    settings.drinkEnabled = false;
    d.apply(settings);
    EXPECT_EQ(d.chaseLevel, 0);
    EXPECT_FALSE(d.activeReminderKind);
    EXPECT_FALSE(d.posterFrame);
    EXPECT_TRUE(d.didUpdateChase);
    EXPECT_TRUE(d.didUpdatePose);

    WidgetDraft stand;
    stand.chaseLevel = 3;
    stand.activeReminderKind = "stand";
    stand.posterFrame = WidgetPosterFrame::airplane;
    stand.apply(settings);  // stand reminders are still on
    EXPECT_EQ(stand.chaseLevel, 3);
    EXPECT_EQ(stand.posterFrame, WidgetPosterFrame::airplane);
    EXPECT_FALSE(stand.didUpdateChase);

    // The slowblink frame marks something done and is no chase poster, so it outlives the chase
    // that ends here.
    WidgetDraft celebrated;
    celebrated.chaseLevel = 1;
    celebrated.activeReminderKind = "drink";
    celebrated.posterFrame = WidgetPosterFrame::slowblink;
    celebrated.apply(settings);
    EXPECT_EQ(celebrated.chaseLevel, 0);
    EXPECT_EQ(celebrated.posterFrame, WidgetPosterFrame::slowblink);
}

TEST(WidgetDraftChanges, SettingsSetGoalsAndWindows) {
    ReminderSettings settings;
    // Raised to 1, like an active window of half an hour further down, which also gives a goal of
    // 1.
    settings.drinkGoal = -5;
    settings.activeHours = {480, 1320};
    WidgetDraft d;
    d.apply(settings);
    EXPECT_EQ(d.standGoal, 14);
    EXPECT_EQ(d.drinkGoalCups, 1);
    EXPECT_EQ(d.sleepHours, settings.sleepHours);
    settings.activeHours = {600, 630};
    d.apply(settings);
    EXPECT_EQ(d.standGoal, 1);
}

TEST(WidgetDraftChanges, StandShowsItsPosterForANewStandOrAnAnsweredReminder) {
    WidgetDraft same;
    same.standDone = 2;
    // The count equals the stored one and no reminder was answered, so there is nothing to
    // celebrate.
    same.recordStand(2, std::nullopt, false, std::nullopt);
    EXPECT_FALSE(same.posterFrame);
    EXPECT_FALSE(same.didUpdatePose);

    WidgetDraft more;
    more.standDone = 2;
    more.recordStand(3, 12, false, at(11, 0));
    EXPECT_EQ(more.posterFrame, WidgetPosterFrame::slowblink);
    EXPECT_EQ(more.posterFrameKind, "stand");
    EXPECT_EQ(more.standGoal, 12);
    EXPECT_EQ(more.nextReminderAt, at(11, 0));

    WidgetDraft answered;
    answered.standDone = 2;
    answered.chaseLevel = 2;
    answered.activeReminderKind = "stand";
    answered.nextReminderAt = at(10, 0);
    // An answered reminder is enough for the poster even at an unchanged count, and it ends the
    // stand chase. The empty last argument leaves the planned reminder as it was instead of
    // clearing it.
    answered.recordStand(2, std::nullopt, true, std::nullopt);
    EXPECT_EQ(answered.posterFrame, WidgetPosterFrame::slowblink);
    EXPECT_EQ(answered.chaseLevel, 0);
    EXPECT_EQ(answered.nextReminderAt, at(10, 0));

    WidgetDraft other;
    // A chase of another kind keeps running, though the stand still gets its poster.
    other.chaseLevel = 2;
    other.activeReminderKind = "sedentary";
    other.recordStand(1, std::nullopt, true, std::nullopt);
    EXPECT_EQ(other.chaseLevel, 2);
    EXPECT_EQ(other.posterFrame, WidgetPosterFrame::slowblink);
}

TEST(WidgetDraftChanges, DrinkShowsItsPosterOnlyForMoreAndEndsADrinkChase) {
    WidgetDraft more;
    more.drinkCups = 2;
    // The first argument is the cup size, the third the cups, the fourth the millilitres and the
    // last the current time; an empty value means not given.
    more.recordDrink(std::nullopt, 8, 3, std::nullopt, at(10, 0));
    EXPECT_EQ(more.posterFrame, WidgetPosterFrame::slowblink);
    EXPECT_EQ(more.posterFrameKind, "drink");

    WidgetDraft same;
    same.drinkCups = 2;
    same.recordDrink(std::nullopt, std::nullopt, 2, std::nullopt, at(10, 0));
    EXPECT_FALSE(same.posterFrame);

    WidgetDraft chased;
    chased.chaseLevel = 2;
    chased.activeReminderKind = "drink";
    chased.nextReminderAt = at(9, 59);
    // Millilitres alone count as a drink too. Ending the drink chase also drops the reminder at
    // 9:59, which has passed by 10:00.
    chased.recordDrink(std::nullopt, std::nullopt, std::nullopt, 300, at(10, 0));
    EXPECT_EQ(chased.chaseLevel, 0);
    EXPECT_FALSE(chased.nextReminderAt);
    EXPECT_EQ(chased.posterFrame, WidgetPosterFrame::slowblink);

    // The stand chase is not ended by a drink, and so the passed reminder stays as well.
    WidgetDraft otherChase;
    otherChase.chaseLevel = 2;
    otherChase.activeReminderKind = "stand";
    otherChase.nextReminderAt = at(9, 59);
    otherChase.recordDrink(std::nullopt, std::nullopt, 1, std::nullopt, at(10, 0));
    EXPECT_EQ(otherChase.chaseLevel, 2);
    EXPECT_EQ(otherChase.nextReminderAt, at(9, 59));
}

TEST_F(WidgetTest, DrinkOfCupsAloneWritesMillilitresFromTheCupSize) {
    // 2 cups of the given 300 ml make 600 ml, not the 500 ml of the default size.
    update(at(10, 0), [](WidgetDraft& d) { d.recordDrink(300, std::nullopt, 2, std::nullopt, at(10, 0)); });
    EXPECT_EQ(today().waterML, 600);
    const WidgetSnapshot snap = build(at(10, 1));
    EXPECT_EQ(snap.posterFrame, WidgetPosterFrame::slowblink);
}

// --- Entry points ---

TEST_F(WidgetTest, PresenceKeepsTheHereFlagForTheSamePlaceAndClearsItForAnother) {
    WidgetSupplementalState s;
    s.petPlace = WidgetPetPlace::iphone;
    s.isPetHere = true;
    s.petPlaceUpdatedAt = at(9, 0);
    s.updatedAt = at(9, 0);
    putSupplemental(s);

    // The empty value after the place says nothing about the here flag. As the place is the stored
    // one, the flag and the time it was set are kept.
    WidgetSnapshot::updatePresence(context, store, at(10, 0), false, WidgetPetPlace::iphone, std::nullopt,
                                   std::nullopt, std::nullopt, std::nullopt);
    EXPECT_EQ(supplemental().isPetHere, true);
    EXPECT_EQ(supplemental().petPlaceUpdatedAt, at(9, 0));

    const WidgetSnapshot snap = WidgetSnapshot::updatePresence(context, store, at(10, 1), false, WidgetPetPlace::watch,
                                                               std::nullopt, "Mochi", "custom.tofu",
                                                               WidgetPosterFrame::yawn);
    // Checks that the flag is absent, not that it is false: it was given for the phone and must
    // not carry over to the watch.
    EXPECT_FALSE(supplemental().isPetHere);
    EXPECT_EQ(supplemental().petPlace, WidgetPetPlace::watch);
    EXPECT_EQ(supplemental().petPlaceUpdatedAt, at(10, 1));
    EXPECT_FALSE(snap.isPetHere);  // derived from the place
    EXPECT_EQ(snap.awaySince, at(10, 1));
    EXPECT_EQ(snap.petName, "Mochi");
    EXPECT_EQ(snap.skinID, "custom.tofu");
    EXPECT_EQ(supplemental().posterFrame, WidgetPosterFrame::yawn);
    // A poster given this way has no reminder kind.
    EXPECT_FALSE(supplemental().posterFrameKind);

    WidgetSnapshot::updatePresence(context, store, at(10, 2), false, WidgetPetPlace::mac, true, std::nullopt,
                                   std::nullopt, std::nullopt);
    EXPECT_EQ(supplemental().isPetHere, true);
}

TEST_F(WidgetTest, ResetTodayZeroesTheDay) {
    TodayState t;
    t.standDone = 5;
    t.waterML = 1200;
    t.stretchSets = 1;
    t.updatedAt = at(9, 0);
    putToday(t);
    const WidgetSnapshot snap = WidgetSnapshot::resetToday(context, store, at(10, 0), false);
    EXPECT_EQ(snap.standDone, 0);
    EXPECT_EQ(snap.drinkCups, 0);
    EXPECT_EQ(snap.waterML, 0);
    EXPECT_EQ(snap.stretchSets, 0);
    // The records were written a moment ago, yet a day with nothing but zeros does not count as
    // data.
    EXPECT_FALSE(snap.hasDataToday);
    EXPECT_EQ(supplemental().drinkCups, 0);
    EXPECT_EQ(today().waterML, 0);
}

TEST_F(WidgetTest, StretchSetCountsOnAndShowsItsPosterOnlyForMore) {
    TodayState t;
    t.stretchSets = 2;
    t.updatedAt = at(9, 0);
    putToday(t);
    // The last argument is the new total; 2 equals the stored count, so no poster is set. Left
    // empty, as in the next call, it adds one set.
    WidgetSnapshot snap = WidgetSnapshot::recordStretchSet(context, store, at(10, 0), false, 2);
    EXPECT_EQ(snap.stretchSets, 2);
    EXPECT_FALSE(supplemental().posterFrame);

    snap = WidgetSnapshot::recordStretchSet(context, store, at(10, 1), false, std::nullopt);
    EXPECT_EQ(snap.stretchSets, 3);
    EXPECT_EQ(supplemental().posterFrameKind, "stretch");
    EXPECT_EQ(snap.posterFrame, WidgetPosterFrame::slowblink);
    EXPECT_EQ(today().mood, "normal");

    // At the largest value adding one leaves the count unchanged, and without an increase there is
    // no poster.
    t.stretchSets = kMax;
    t.updatedAt = at(10, 2);
    putToday(t);
    // The slowblink of the earlier call is still stored, so it is taken out first; otherwise the
    // final check could not tell whether the last call had set it.
    WidgetSupplementalState s = supplemental();
    s.posterFrame.reset();
    s.posterFrameSetAt.reset();
    putSupplemental(s);
    snap = WidgetSnapshot::recordStretchSet(context, store, at(10, 3), false, std::nullopt);
    EXPECT_EQ(snap.stretchSets, kMax);
    EXPECT_FALSE(supplemental().posterFrame);
}

TEST_F(WidgetTest, PickedSkinShowsAtThePlaceTheWidgetsShowNow) {
    WidgetSupplementalState s;
    s.petPlace = WidgetPetPlace::iphone;
    s.isPetHere = false;
    s.petPlaceUpdatedAt = at(9, 0);
    s.updatedAt = at(9, 0);
    putSupplemental(s);
    WidgetSnapshotReloader picker(context);
    // The call goes through the WidgetReloader type, so the test covers what callers holding only
    // that type get.
    WidgetReloader& asPick = picker;
    asPick.showPickedSkin("custom.tofu", at(10, 0));
    EXPECT_EQ(supplemental().skinID, "custom.tofu");
    EXPECT_EQ(supplemental().petPlace, WidgetPetPlace::iphone);
    EXPECT_EQ(supplemental().isPetHere, false);
    // Picking a skin writes the same place and flag again without renewing their time, so the time
    // away still counts from 9:00.
    EXPECT_EQ(supplemental().petPlaceUpdatedAt, at(9, 0));
    EXPECT_EQ(center.reloads(), 1u);
}

}  // namespace
}  // namespace nappaw::widgettest
