// Label, travel request, day record and recording tests of the presence store.
#include "StoreFixture.hpp"

#include "crypto/Ed25519.hpp"
#include "presence/lan/PresenceLANMessage.hpp"
#include "presence/transport/PresenceHTTPTransport.hpp"
#include "server/PelkoAuthSigner.hpp"
#include "presence/store/MacPresenceDayRecords.hpp"
#include "wellness/ReminderSettings.hpp"

namespace nappaw::store_testing {
namespace {

// Midnight (UTC) of kT0's day, and a time of that day.
constexpr std::int64_t kDay = kT0 / 86'400'000 * 86'400'000;
constexpr std::int64_t kHour = 3'600'000;
constexpr std::int64_t kMinute = 60'000;
// kT0 is 20,800,000 ms after midnight, that is 05:46:40 UTC on 2025-12-06. So dayAt(9) is on the
// same day but ahead of the store's clock; the tests hand such times to the store explicitly.
PresenceDate dayAt(int hour, int minute = 0) { return at(kDay + hour * kHour + minute * kMinute); }

// Version 3 and a stamp one minute before kT0 make this a settled state from the past. The holder
// is set even for places without one, such as travelling or visiting; those tests reset it.
PetState heldBy(PetLocation location, std::string holder, std::int64_t version = 3) {
    PetState state;
    state.activeSkinId = "builtin.77art";
    state.location = location;
    state.holderDeviceId = std::move(holder);
    state.version = version;
    state.updatedAt = at(kT0 - 60'000);
    return state;
}

// By default the event comes from another device and already has a seq. The upload test passes
// this computer's id and clears the seq for events that still wait to be sent.
PetEvent event(std::string id, PetEventType type, PresenceDate when, std::string device = "phone-1") {
    PetEvent e;
    e.seq = 7;
    e.id = std::move(id);
    e.type = type;
    e.deviceId = std::move(device);
    e.at = when;
    return e;
}

// Logged at 09:00 by phone-1. A missing amount or source stays missing in the payload, so the
// reader has to choose the default.
PetEvent drink(std::string id, std::optional<std::int64_t> ml, std::optional<std::string> source) {
    PetEvent e = event(std::move(id), PetEventType::drank, dayAt(9));
    e.payload.ml = ml;
    e.payload.drinkSource = std::move(source);
    return e;
}

// Adds a tap on the same-network messages, which is how the tests see the events the store
// creates, with their payloads and order.
class StoreRecordsTest : public StoreFixture {
protected:
    // Captures what the store hands to the same-network peers.
    void captureLAN() {
        // Call it after make(), since the coordinator belongs to the current store; a later make()
        // builds a new one without this tap.
        coordinator().lanBroadcaster = [this](const PresenceLANMessage& m) { lanMessages.push_back(m); };
    }
    // Joins the events of all captured messages in the order they went out, however the
    // coordinator divided them among messages.
    std::vector<PetEvent> sentEvents() const {
        std::vector<PetEvent> out;
        for (const auto& m : lanMessages) out.insert(out.end(), m.events.begin(), m.events.end());
        return out;
    }
    // Starts from default settings on each call and not from what was saved before, so an edit of
    // an earlier case does not leak into the next.
    void saveSettings(const std::function<void(ReminderSettings&)>& edit) {
        ReminderSettings settings;
        edit(settings);
        settings.save(group(), *suites);
    }
    std::vector<PresenceLANMessage> lanMessages;
};

// ---------------------------------------------------------------- labels and away notes

struct AwayCase {
    // Becomes part of the gtest name, so it may hold letters, digits and underscores but no
    // spaces.
    const char* name;
    PetLocation location;
    std::string holder;
    std::vector<RegisteredDevice> others;
    std::string note;
    std::string label;
};

class AwayNoteTest : public StoreRecordsTest, public ::testing::WithParamInterface<AwayCase> {};

TEST_P(AwayNoteTest, NamesWhereThePetWent) {
    const AwayCase& c = GetParam();
    seed(heldBy(c.location, c.holder), c.others);
    MacPresenceStore& s = make();
    EXPECT_EQ(s.awayNoteText(), c.note);
    EXPECT_EQ(s.locationLabel(), c.label);
    // A pet that has arrived somewhere else is away but not in transit; the two are separate
    // answers.
    EXPECT_FALSE(s.isPetInTransit());
}

// The name is trimmed, so " Studio " reads as Studio and a name of two blanks counts as none and
// gives the sentence about another computer. A Chinese name is joined without spaces. The short
// label is the same for all computers, named or not.
INSTANTIATE_TEST_SUITE_P(
    Places, AwayNoteTest,
    ::testing::Values(
        AwayCase{"watch", PetLocation::watch, "watch-1", {storeDevice("watch-1", PetDeviceKind::watch)},
                 "去手腕上了。", "手腕"},
        AwayCase{"phone", PetLocation::iphone, "phone-1", {storeDevice("phone-1", PetDeviceKind::iphone)},
                 "回小窝了。", "在家"},
        // Two computers: the other one is named, a Latin name standing apart from the Chinese.
        AwayCase{"namedComputer",
                 PetLocation::mac,
                 "mac-2",
                 {storeDevice("mac-2", PetDeviceKind::mac, " Studio "), storeDevice("phone-1", PetDeviceKind::iphone)},
                 "去 Studio 上了。",
                 "电脑"},
        AwayCase{"chineseName", PetLocation::windows, "pc-2", {storeDevice("pc-2", PetDeviceKind::windows, "书房")},
                 "去书房上了。", "电脑"},
        AwayCase{"unnamedComputer", PetLocation::mac, "mac-2", {storeDevice("mac-2", PetDeviceKind::mac, "  ")},
                 "去另一台电脑了。", "电脑"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(StoreRecordsTest, OtherComputerIsUnnamedWhenItsPlaceAloneNamesIt) {
    // The only other device is a phone; this computer is the registry's only computer.
    seed(heldBy(PetLocation::iphone, "phone-1"), {storeDevice("phone-1", PetDeviceKind::iphone, "Pixel")});
    MacPresenceStore& s = make();
    // The phone has a name, but a phone is no second computer, so there is nothing to tell apart.
    EXPECT_EQ(s.otherDeviceLabel(), std::nullopt);
}

TEST_F(StoreRecordsTest, NoteSentenceWinsOverTheKindTextButNotOverTheWayBack) {
    PetState state = heldBy(PetLocation::watch, "watch-1");
    // The note's time of 09:07 comes back in the sentence, formatted in the UTC calendar that the
    // fixture gives the store. In another zone the expected text would differ.
    state.note =
        PetAwayNote{PetDeviceKind::mac, PetLocation::watch, std::nullopt, dayAt(9, 7), PetTravelReason::remind};
    seed(state, {storeDevice("watch-1", PetDeviceKind::watch)});
    MacPresenceStore& s = make();
    EXPECT_EQ(s.awayNoteText(), "在你手腕上陪你。09:07 过去的。");

    // On its way back here: the way-back line, note or not.
    PetState back = state;
    // A travelling pet is held by no device, so the holder is cleared and both ends of the trip
    // are carried in `travel`. The note stays in the copied state, which is the point: it is there
    // and must lose.
    back.location = PetLocation::traveling;
    back.holderDeviceId.reset();
    back.travel = PetTravel{};
    back.travel->from = PetDeviceKind::watch;
    back.travel->fromDeviceId = "watch-1";
    back.travel->to = PetDeviceKind::mac;
    back.travel->toDeviceId = kLocalId;
    back.travel->reason = PetTravelReason::call;
    // One second before the store's clock, so the trip is under way and not yet finished when the
    // store loads it.
    back.travel->startedAt = at(kT0 - 1000);
    seed(back, {storeDevice("watch-1", PetDeviceKind::watch)});
    // Builds a second store from the newly written cache. The reference `s` belongs to the first
    // one, which is destroyed by this call.
    MacPresenceStore& again = make();
    ASSERT_TRUE(coordinator().localView()->is<LocalPetView::Incoming>());
    EXPECT_EQ(again.awayNoteText(), "马上到猫爬架。");
    EXPECT_EQ(again.locationLabel(), "电脑");
}

// The name does show in the longer away note, and an empty name simply leaves a gap there. The
// short label must be the same with and without a name.
TEST_F(StoreRecordsTest, AFriendVisitIsLabelledWithoutTheFriendsName) {
    for (const char* friendName : {"", "Momo"}) {
        PetState state = heldBy(PetLocation::visiting, "phone-1");
        state.holderDeviceId.reset();
        // The visit's two times run from a second before the clock to an hour after it, so it is
        // going on when the store loads it.
        state.visit = PetVisit{"friend-1", friendName, PetDeviceKind::iphone, "phone-1", at(kT0 - 1000),
                               at(kT0 + 3'600'000)};
        seed(state, {storeDevice("phone-1", PetDeviceKind::iphone)});
        MacPresenceStore& s = make();
        ASSERT_TRUE(coordinator().localView()->is<LocalPetView::VisitingFriend>());
        EXPECT_EQ(s.awayNoteText(), "去" + std::string(friendName) + "家了。");
        EXPECT_EQ(s.locationLabel(), "串门");
    }
}

// ---------------------------------------------------------------- travel requests

TEST_F(StoreRecordsTest, CallingThePetOverFromThePhoneShowsItTravellingAtOnce) {
    seed(heldBy(PetLocation::iphone, "phone-1"), {storeDevice("phone-1", PetDeviceKind::iphone)});
    MacPresenceStore& s = make();
    ASSERT_EQ(s.location().value(), MacPetLocation::iphone);
    s.callPetOver();
    // Checked before settle(): the store shows the trip within the call, ahead of the mirroring
    // from the coordinator that arrives on a later turn.
    EXPECT_EQ(s.location().value(), MacPetLocation::traveling);
    EXPECT_TRUE(s.isPetInTransit());
    settle();
    // The coordinator started the call travel towards this computer.
    ASSERT_TRUE(coordinator().presence()->state.travel.has_value());
    EXPECT_EQ(coordinator().presence()->state.travel->toDeviceId, std::optional<std::string>(kLocalId));
}

TEST_F(StoreRecordsTest, SummoningForAStretchCallsAgainWhileThePetIsOnItsWayAndLetsItArrive) {
    seed(heldBy(PetLocation::iphone, "phone-1"), {storeDevice("phone-1", PetDeviceKind::iphone)});
    MacPresenceStore& s = make();
    s.callPetOver();
    settle();
    // Guards the case: had the pet already arrived, the summons below would test nothing about a
    // pet on its way.
    ASSERT_NE(s.location().value(), MacPetLocation::mac);
    s.summonForStretch();
    EXPECT_EQ(s.location().value(), MacPetLocation::traveling);
    // One second of virtual time is enough for the arrival, even though the second call came in
    // the middle of the trip. A summons that started the trip over and over could keep the pet
    // from arriving.
    runLoop.advance(1.0);
    EXPECT_EQ(s.location().value(), MacPetLocation::mac);
    // The shared state names this computer as the holder, so the arrival is more than a change of
    // this store's display.
    EXPECT_EQ(coordinator().presence()->state.holderDeviceId, std::optional<std::string>(kLocalId));
}

TEST_F(StoreRecordsTest, CompletingAnArrivalBringsThePetHereFromAnywhere) {
    seed(heldBy(PetLocation::iphone, "phone-1"), {storeDevice("phone-1", PetDeviceKind::iphone)});
    MacPresenceStore& s = make();
    // No call or trip comes first; the pet sits settled on the phone when the arrival is
    // completed.
    s.completeArrival();
    runLoop.advance(1.0);
    EXPECT_EQ(s.location().value(), MacPetLocation::mac);
    EXPECT_TRUE(coordinator().localView()->is<LocalPetView::Here>());
}

TEST_F(StoreRecordsTest, CallingThePetOverWhileItIsHereDoesNothing) {
    seed(heldBy(PetLocation::mac, kLocalId));
    MacPresenceStore& s = make();
    // A copy of the whole state, so a changed version or time stamp would be noticed even if the
    // pet stayed in place.
    const PetState before = coordinator().presence()->state;
    s.callPetOver();
    settle();
    EXPECT_EQ(s.location().value(), MacPetLocation::mac);
    EXPECT_EQ(coordinator().presence()->state, before);
}

TEST_F(StoreRecordsTest, DepartureToTheWatchForAReminderShowsTravellingAndBedtimeWaitsForTheMirror) {
    seed(heldBy(PetLocation::mac, kLocalId), {storeDevice("watch-1", PetDeviceKind::watch),
                                               storeDevice("phone-1", PetDeviceKind::iphone)});
    MacPresenceStore& s = make();
    // For bedtime the store notes the destination and the time at once but leaves the shown
    // location alone. There is no settle() before the three checks, so they see what the call
    // itself did.
    s.markDepartedNow(MacPetLocation::iphone, PetTravelReason::bedtime);
    EXPECT_EQ(s.location().value(), MacPetLocation::mac);
    EXPECT_EQ(s.destinationWhenAway().value(), MacPetLocation::iphone);
    EXPECT_EQ(s.lastDepartedMacAt().value(), std::optional<PresenceDate>(at(kT0)));

    // The same call for a reminder shows travelling right away. The reason decides this, and the
    // coordinator's state then replaces the shown value after settle().
    s.markDepartedNow(MacPetLocation::watch, PetTravelReason::remind);
    EXPECT_EQ(s.location().value(), MacPetLocation::traveling);
    settle();
    ASSERT_TRUE(coordinator().presence()->state.travel.has_value());
    EXPECT_EQ(coordinator().presence()->state.travel->reason, PetTravelReason::remind);
    EXPECT_EQ(s.location().value(), MacPetLocation::watch);  // leaving to the watch, mirrored
}

TEST_F(StoreRecordsTest, LeavingBecauseTheComputerGoesAwayNamesThePhoneUntilTheMirror) {
    seed(heldBy(PetLocation::mac, kLocalId), {storeDevice("phone-1", PetDeviceKind::iphone)});
    MacPresenceStore& s = make();
    // Nothing names the phone in this call; the store chooses it as the destination, and after
    // settle() the coordinator's trip must agree.
    s.leaveForDeviceAway();
    EXPECT_EQ(s.destinationWhenAway().value(), MacPetLocation::iphone);
    EXPECT_EQ(s.lastDepartedMacAt().value(), std::optional<PresenceDate>(at(kT0)));
    settle();
    ASSERT_TRUE(coordinator().presence()->state.travel.has_value());
    EXPECT_EQ(coordinator().presence()->state.travel->to, PetDeviceKind::iphone);
}

TEST_F(StoreRecordsTest, CancellingADepartureWithoutARelayCompletesFalseAndMirrors) {
    seed(heldBy(PetLocation::mac, kLocalId));
    MacPresenceStore& s = make();
    // Optional, so that an answer of false can be told from no answer at all.
    std::optional<bool> applied;
    s.cancelDeparture([&](bool a) { applied = a; });
    settle();
    EXPECT_EQ(applied, std::optional<bool>(false));
    EXPECT_EQ(s.location().value(), MacPetLocation::mac);
}

// ---------------------------------------------------------------- day records

TEST_F(StoreRecordsTest, DayKeyIsTheLocalDate) {
    EXPECT_EQ(MacPresenceStore::dayKey(at(kDay + 5 * kHour), Calendar::fixed("UTC")), "2025-12-06");
    EXPECT_EQ(MacPresenceStore::dayKey(at(kDay - kMinute), Calendar::fixed("UTC")), "2025-12-05");
    // 23:59 UTC on 5 December. CET-1 is a zone one hour ahead of UTC, where it is already 00:59 on
    // the 6th, so the same moment belongs to another day.
    EXPECT_EQ(MacPresenceStore::dayKey(at(kDay - kMinute), Calendar::fixed("CET-1")), "2025-12-06");
}

TEST_F(StoreRecordsTest, RecordsOfAnotherDayReadEmptyAndSavingReplacesThem) {
    MacPresenceStore& s = make();
    // Given as 14, 9 and stored in ascending order, so the JSON is the same however the hours were
    // collected.
    s.saveStandHours({14, 9}, "2025-12-05");
    s.saveLocalDrinkML({{"a", 240}}, "2025-12-05");
    EXPECT_EQ((*group().value(MacPresenceStore::kStandHoursKey))["hours"], nlohmann::json::parse("[9,14]"));
    // Asking for another day gives nothing but leaves the record where it is; the next reads of
    // the 5th still find it.
    EXPECT_TRUE(s.loadStandHours("2025-12-06").empty());
    EXPECT_TRUE(s.loadLocalDrinkML("2025-12-06").empty());
    EXPECT_EQ(s.loadStandHours("2025-12-05"), (std::set<int>{9, 14}));

    s.saveStandHours({10}, "2025-12-06");
    EXPECT_EQ(s.loadStandHours("2025-12-06"), (std::set<int>{10}));
    // One key holds one day. Saving the 6th has overwritten the 5th, so no old days pile up in the
    // suite.
    EXPECT_TRUE(s.loadStandHours("2025-12-05").empty());
}

TEST(StoreDayRecordsTest, UnreadableRecordsAreAbsent) {
    // The day must be a string and each hour a whole number from 0 to 23. One bad entry makes the
    // whole record absent; it is not trimmed down to the good ones.
    for (const char* text : {R"({"hours":[1]})", R"({"day":"2025-12-06"})", R"({"day":"d","hours":[24]})",
                             R"({"day":"d","hours":[-1]})", R"({"day":"d","hours":["3"]})", R"({"day":3,"hours":[]})",
                             R"([])"}) {
        EXPECT_EQ(StandHoursRecord::decode(nlohmann::json::parse(text)), std::nullopt) << text;
    }
    for (const char* text : {R"({"day":"d"})", R"({"day":"d","mlByEventID":{"a":"250"}})",
                             R"({"day":"d","mlByEventID":[]})", R"({"day":"d","mlByEventID":{"a":2.5}})"}) {
        EXPECT_EQ(LocalDrinkMLRecord::decode(nlohmann::json::parse(text)), std::nullopt) << text;
    }
    // A number such as 250.0 is a whole amount written as a float and is accepted, unlike the 2.5
    // above.
    const auto record = LocalDrinkMLRecord::decode(nlohmann::json::parse(R"({"day":"d","mlByEventID":{"a":250.0}})"));
    ASSERT_TRUE(record.has_value());
    EXPECT_EQ(record->mlByEventID.at("a"), 250);
}

struct DrinkCountCase {
    const char* name;
    PetEvent event;
    std::int64_t waterML;
};

class DrinkCountTest : public StoreRecordsTest, public ::testing::WithParamInterface<DrinkCountCase> {};

TEST_P(DrinkCountTest, CountsOtherDevicesDrinksByTheirWaterEquivalent) {
    seed(heldBy(PetLocation::mac, kLocalId), {}, {GetParam().event});
    MacPresenceStore& s = make();
    // The local record covers the event id "mine" alone. The other ids in the table are not in it
    // and are counted from their payload.
    s.saveLocalDrinkML({{"mine", 123}}, "2025-12-06");
    const MacTodayTally tally = s.todayTally(dayAt(12), Calendar::fixed("UTC"));
    // One logged event is one drink, whatever its amount, so even the milk with 0 ml gives 1.
    EXPECT_EQ(tally.drink, 1);
    EXPECT_EQ(tally.waterML, GetParam().waterML);
}

// 100 ml of coffee count as 80, and 1 ml still counts as 1 and not 0. A source the store does not
// know, or none, counts in full. The id "MINE" finds the record "mine", so ids match without
// regard to case, and the recorded 123 beats the 500 ml in the event.
INSTANTIATE_TEST_SUITE_P(Drinks, DrinkCountTest,
                         ::testing::Values(DrinkCountCase{"coffee100", drink("d1", 100, "coffee"), 80},
                                           DrinkCountCase{"coffee1", drink("d1", 1, "coffee"), 1},
                                           DrinkCountCase{"milk0", drink("d1", 0, "milk"), 0},
                                           DrinkCountCase{"unknownSource", drink("d1", 300, "soda"), 300},
                                           DrinkCountCase{"noSource", drink("d1", 300, std::nullopt), 300},
                                           DrinkCountCase{"noAmount", drink("d1", std::nullopt, "tea"), 250},
                                           // This computer's own drink: the record's value, whatever the event says.
                                           DrinkCountCase{"localRecord", drink("MINE", 500, "coffee"), 123},
                                           DrinkCountCase{"localRecordNoMl", drink("mine", std::nullopt, "water"),
                                                          123}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(StoreRecordsTest, TallyTakesTheWidgetStateWhenItKnowsMore) {
    seed(heldBy(PetLocation::mac, kLocalId), {},
         {event("s1", PetEventType::stood, dayAt(8)), event("s0", PetEventType::stood, at(kDay - kHour)),
          event("r1", PetEventType::stretched, dayAt(8))});
    MacPresenceStore& s = make();
    // Of the two stands in the log one is from 23:00 the evening before, so today's count is 1.
    EXPECT_EQ(s.todayTally(dayAt(12), Calendar::fixed("UTC")).stand, 1);
    WidgetSnapshot::update(*widgets, group(), calendarMillis(dayAt(11)), false,
                           [](WidgetDraft& d) { d.recordStand(4, 9, false, std::nullopt); });
    const MacTodayTally tally = s.todayTally(dayAt(12), Calendar::fixed("UTC"));
    // The widget state says 4 and the log 1, and the larger is taken, not the sum. The stretch
    // count still comes from the log, as the draft did not touch it.
    EXPECT_EQ(tally.stand, 4);
    EXPECT_EQ(tally.stretch, 1);
}

struct WaterGoalCase {
    std::int64_t cups;
    std::optional<std::int64_t> goalML;
    std::int64_t expected;
};

TEST_F(StoreRecordsTest, DailyWaterGoal) {
    MacPresenceStore& s = make();
    // Without a goal in ml, cups count 250 ml each: 2 give 500 and 8 give 2000. A goal of 450 is
    // too small and ignored in favour of the cups, 6000 is cut to 5000, and 1800 is taken as it
    // is.
    for (const WaterGoalCase c : {WaterGoalCase{2, std::nullopt, 500}, WaterGoalCase{8, std::nullopt, 2000},
                                  WaterGoalCase{8, 450, 2000}, WaterGoalCase{8, 6000, 5000},
                                  WaterGoalCase{8, 1800, 1800}}) {
        // Saved while the store is running, so the goal must be read from the suite on each call
        // and not kept from the start.
        saveSettings([&](ReminderSettings& r) {
            r.drinkGoal = c.cups;
            r.drinkGoalML = c.goalML;
        });
        EXPECT_EQ(s.dailyWaterGoalML(), c.expected) << c.cups;
    }
}

// ---------------------------------------------------------------- recordings

TEST_F(StoreRecordsTest, OneStandPerClockHourAcrossRestarts) {
    // A pointer, because the second make() destroys this store and the variable has to move on to
    // the new one.
    MacPresenceStore* s = &make();
    const Calendar utc = Calendar::fixed("UTC");
    EXPECT_EQ(s->recordStandUp(dayAt(10, 5), utc).stand, 1);
    settle();
    EXPECT_EQ(s->recordStandUp(dayAt(10, 50), utc).stand, 1);
    // 11:00 sharp begins a new clock hour and counts, though just ten minutes have passed since
    // the refused stand at 10:50.
    EXPECT_EQ(s->recordStandUp(dayAt(11, 0), utc).stand, 2);
    settle();
    EXPECT_EQ(s->loadStandHours("2025-12-06"), (std::set<int>{10, 11}));

    s = &make();  // the hour record outlives the process
    const std::uint64_t changes = s->recordsChanged().value();
    // A refused stand returns the count so far, here the 2 hours read back from the record.
    EXPECT_EQ(s->recordStandUp(dayAt(10, 55), utc).stand, 2);
    EXPECT_EQ(s->recordsChanged().value(), changes);  // a refused stand announces nothing
}

TEST_F(StoreRecordsTest, StandInAnHourAnotherDeviceAlreadyLoggedIsRefused) {
    seed(heldBy(PetLocation::mac, kLocalId), {}, {event("p1", PetEventType::stood, dayAt(10, 1))});
    MacPresenceStore& s = make();
    captureLAN();
    // Counting writes shows a difference that comparing values would miss: writing the same hours
    // again would leave the record equal but is still a write.
    const int writesBefore = ownGroup->writesOf(MacPresenceStore::kStandHoursKey);
    // The result is 1 because of the phone's stand at 10:01, not because this one was accepted.
    EXPECT_EQ(s.recordStandUp(dayAt(10, 20), Calendar::fixed("UTC")).stand, 1);
    settle();
    EXPECT_EQ(ownGroup->writesOf(MacPresenceStore::kStandHoursKey), writesBefore);
    EXPECT_TRUE(sentEvents().empty());
}

TEST_F(StoreRecordsTest, StandCountTakesTheHourRecordWhenItIsLarger) {
    seed(heldBy(PetLocation::mac, kLocalId), {}, {event("p1", PetEventType::stood, dayAt(8))});
    MacPresenceStore& s = make();
    s.saveStandHours({9, 10}, "2025-12-06");
    // The record grows to 9, 10 and 11, three hours, while the log holds 8 and 11. The larger
    // count of 3 is returned; the two sources are not merged, which would give 4.
    EXPECT_EQ(s.recordStandUp(dayAt(11, 0), Calendar::fixed("UTC")).stand, 3);
}

TEST_F(StoreRecordsTest, StandGoalIsTheActiveWindowInWholeHours) {
    MacPresenceStore& s = make();
    struct GoalCase {
        std::int64_t start, end, goal;
    };
    // Moves on by one for each case, so the stand falls in an hour not yet taken and is recorded,
    // not refused as a repeat.
    int hour = 0;
    // Start and end are minutes of the day. 1320 to 360 runs past midnight: 120 + 360 = 480
    // minutes, 8 hours. A window of half an hour and an empty one both give the smallest goal of
    // 1.
    for (const GoalCase c :
         {GoalCase{540, 1080, 9}, GoalCase{1320, 360, 8}, GoalCase{600, 630, 1}, GoalCase{600, 600, 1}}) {
        saveSettings([&](ReminderSettings& r) { r.activeHours = {c.start, c.end}; });
        s.recordStandUp(dayAt(hour++), Calendar::fixed("UTC"));
        EXPECT_EQ(WidgetSnapshot::build(*widgets, calendarMillis(dayAt(hour)), WidgetHost::mac, group()).standGoal,
                  c.goal)
            << c.start << "-" << c.end;
    }
}

TEST_F(StoreRecordsTest, DrinksBookTheirWaterEquivalentHereAndTheirAmountInTheEvent) {
    MacPresenceStore& s = make();
    captureLAN();
    const Calendar utc = Calendar::fixed("UTC");
    // No amount means the default of 300 ml for coffee. The event carries those 300, while this
    // computer books the water equivalent of 240.
    const MacTodayTally coffee = s.recordDrink(DrinkSource::coffee, std::nullopt, dayAt(9), utc);
    EXPECT_EQ(coffee.waterML, 240);
    EXPECT_EQ(coffee.drink, 0);  // cups of 250 ml
    s.recordDrink(DrinkSource::water, 0, dayAt(9, 30), utc);
    // The booked total is 240 + 0 + 8000 = 8240 ml, and 8240 / 250 is 32.96, so 32 full cups.
    const MacTodayTally big = s.recordDrink(DrinkSource::water, 8000, dayAt(10), utc);
    EXPECT_EQ(big.waterML, 8240);
    EXPECT_EQ(big.drink, 32);
    settle();

    const auto events = sentEvents();
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events[0].payload.ml, std::optional<std::int64_t>(300));
    EXPECT_EQ(events[0].payload.drinkSource, std::optional<std::string>("coffee"));
    // A drink of 0 ml is still logged, but its event has no amount; the 0 is kept in the local
    // record.
    EXPECT_EQ(events[1].payload.ml, std::nullopt);
    // The event's amount is capped at 5000 ml, so other devices see less than the 8000 booked
    // here.
    EXPECT_EQ(events[2].payload.ml, std::optional<std::int64_t>(5000));
    EXPECT_EQ(events[0].deviceId, kLocalId);
    EXPECT_EQ(events[0].at, dayAt(9));

    const auto record = s.loadLocalDrinkML("2025-12-06");
    ASSERT_EQ(record.size(), 3u);
    // The record is keyed by event id, which is what lets a later tally replace an event's own
    // amount with the booked one.
    EXPECT_EQ(record.at(events[0].id), 240);
    EXPECT_EQ(record.at(events[1].id), 0);
    EXPECT_EQ(record.at(events[2].id), 8000);
    EXPECT_EQ(WidgetSnapshot::build(*widgets, calendarMillis(dayAt(10)), WidgetHost::mac, group()).waterML, 8240);
    // The logged events count by this computer's record, not by their amounts.
    const MacTodayTally tally = s.todayTally(dayAt(11), utc);
    // By its event the big drink would bring no more than 5000 ml, so a total of 8240 proves that
    // the record was used.
    EXPECT_EQ(tally.waterML, 8240);
    EXPECT_EQ(tally.drink, 32);
}

struct FishGoalCase {
    const char* name;
    std::int64_t cups;
    std::optional<std::int64_t> goalML;
    // The amount in ml at which the report is due, worked out by hand from the two goal settings
    // before it.
    std::int64_t thresholdML;
};

class FishDrinkGoalTest : public StoreRecordsTest, public ::testing::WithParamInterface<FishGoalCase> {};

TEST_P(FishDrinkGoalTest, ReportsTheGoalFromTheThreshold) {
    const FishGoalCase& c = GetParam();
    std::vector<PresenceDate> reports;
    // Set before make(), which passes the services to it; a hook added later would not reach the
    // store.
    customize = [&](MacPresenceStore::Services& services) {
        services.reportDrinkGoalReached = [&](PresenceDate when, const Calendar&) { reports.push_back(when); };
    };
    MacPresenceStore& s = make();
    saveSettings([&](ReminderSettings& r) {
        r.drinkGoal = c.cups;
        r.drinkGoalML = c.goalML;
    });
    const Calendar utc = Calendar::fixed("UTC");
    // Stops one ml short, so the next drink of 1 ml lands exactly on the threshold. Together they
    // show that reaching the goal is enough and passing it is not needed.
    s.recordDrink(DrinkSource::water, c.thresholdML - 1, dayAt(9), utc);
    EXPECT_TRUE(reports.empty());
    s.recordDrink(DrinkSource::water, 1, dayAt(10), utc);
    // Exactly one report, stamped with the time given for the drink that reached the goal.
    EXPECT_EQ(reports, std::vector<PresenceDate>{dayAt(10)});
}

// Two cups are 500 ml but the report waits for at least 1000, unlike the daily goal shown to the
// user, which stays at 500. A goal of 7000 is capped at 5000, and 400 is too small, so the 6 cups
// decide: 1500.
INSTANTIATE_TEST_SUITE_P(Goals, FishDrinkGoalTest,
                         ::testing::Values(FishGoalCase{"floor", 2, std::nullopt, 1000},
                                           FishGoalCase{"cups", 8, std::nullopt, 2000},
                                           FishGoalCase{"ml", 8, 1800, 1800}, FishGoalCase{"capped", 8, 7000, 5000},
                                           FishGoalCase{"tooSmallMl", 6, 400, 1500}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(StoreRecordsTest, AComputerThatIsNotCloudPairedReportsTheFishGoalWithOtherDevicesListed) {
    int reports = 0;
    customize = [&](MacPresenceStore::Services& services) {
        services.reportDrinkGoalReached = [&](PresenceDate, const Calendar&) { ++reports; };
    };
    seed(heldBy(PetLocation::mac, kLocalId), {storeDevice("phone-1", PetDeviceKind::iphone)});
    MacPresenceStore& s = make();
    // No settings are saved here, so the default goal applies, and one drink of 3000 ml is enough
    // to reach it.
    s.recordDrink(DrinkSource::water, 3000, dayAt(9), Calendar::fixed("UTC"));
    EXPECT_EQ(reports, 1);  // not cloud-paired: this computer counts alone
}

TEST_F(StoreRecordsTest, StretchSetsAndSnacksBecomeEventsOfThisComputer) {
    MacPresenceStore& s = make();
    captureLAN();
    EXPECT_EQ(s.recordStretch(12, dayAt(9)).stretch, 1);
    EXPECT_EQ(s.recordStretch(8, dayAt(9, 5)).stretch, 2);
    bool fed = false;
    s.recordFishSnackFed([&] { fed = true; });
    // This completion runs inside the call, so it is checked before settle().
    EXPECT_TRUE(fed);
    settle();
    const auto events = sentEvents();
    ASSERT_EQ(events.size(), 3u);
    // The snack comes first although it was recorded last: the order follows when the coordinator
    // appended the events, not the order of the calls.
    EXPECT_EQ(events[0].type, PetEventType::fed);
    EXPECT_EQ(events[0].payload.snack, std::optional<std::string>("fish"));
    EXPECT_EQ(events[1].type, PetEventType::stretched);
    EXPECT_EQ(events[1].payload.reps, std::optional<std::int64_t>(12));
    EXPECT_EQ(events[1].at, at(kT0));  // the coordinator's clock when appended
    // In the account's log, waiting for upload.
    EXPECT_EQ(coordinator().presence()->eventLog.pendingEvents().size(), 3u);
}

// The parameter is the number of events already waiting before the test records one more.
class EventUploadTest : public StoreRecordsTest, public ::testing::WithParamInterface<int> {};

// This computer's events waiting for upload; the relay answers nothing.
TEST_P(EventUploadTest, FromFiftyEventsWaitingTheUploadGoesAtOnce) {
    const int waiting = GetParam();
    // The cache is built by hand because seed() has no way to mark events as waiting for upload.
    PetPresence p;
    p.localDevice = storeDevice(kLocalId, PetDeviceKind::mac);
    p.state = heldBy(PetLocation::mac, kLocalId);
    p.registry.upsert(p.localDevice, at(kT0));
    for (int i = 0; i < waiting; ++i) {
        PetEvent e = event("w" + std::to_string(100 + i), PetEventType::played, dayAt(8), kLocalId);
        // These events have not been numbered by the relay yet, so the seq that event() fills in
        // must go.
        e.seq.reset();
        p.eventLog.events.push_back(e);
        p.eventLog.pendingUploadIDs.insert(e.id);
    }
    const auto bytes = encodePresenceCache(p);
    ASSERT_TRUE(bytes.has_value());
    // The stream is a temporary that closes at the end of this statement, so the file is complete
    // before make() reads it.
    std::ofstream(folder.path() / PetPresenceCoordinator::cacheFileName(kLocalId), std::ios::binary) << *bytes;

    MacPresenceStore& s = make();
    auto key = Ed25519::PrivateKey::generate();
    ASSERT_TRUE(key.has_value());
    FriendsConfig config{ServerURL::parse("https://relay.example.test/"), "production"};
    // The relay is put in directly, without linking an identity, so linking adds no requests of
    // its own and the first one seen comes from the event upload.
    coordinator().relay = std::make_shared<const PresenceRelayClient>(
        std::move(config), PelkoAuthSigner::device(PelkoDeviceKey{std::move(*key), kLocalId, std::string("owner-1")}),
        PresenceHTTPTransport(transport), [this] { return PresenceDate::fromMillis(runLoop.epochMillis()); },
        runLoop);

    s.recordFishSnackFed();
    // Read before settle() and without moving the clock, so a request seen here was sent within
    // the recording call. The count is checked first because there is no last request until one
    // was sent.
    const bool uploadedAtOnce = transport.requestCount() > 0 &&
                                transport.lastRequest().url.find("/v1/me/pet/events") != std::string::npos;
    // One event short of fifty (with the new one merged, or fifty without it) waits for the flush delay.
    const bool immediate = waiting >= 50;
    EXPECT_EQ(uploadedAtOnce, immediate);
    // The other half of the rule: with few events waiting, a delayed flush must be scheduled, or
    // they would stay unsent; after an immediate upload no timer is left.
    EXPECT_EQ(coordinator().hasEventFlushTask(), !immediate);
}

// With the new snack these make 2 and 51 events, one case on each side of the limit.
INSTANTIATE_TEST_SUITE_P(Waiting, EventUploadTest, ::testing::Values(1, 50));

}  // namespace
}  // namespace nappaw::store_testing
