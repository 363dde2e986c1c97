// The away summary: the words the tree card and the away note show about where the shared
// pet is, built from the presence at one moment.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "base/Calendar.hpp"
#include "presence/PetPresence.hpp"
#include "world/PlaygroundAwaySummary.hpp"

using namespace nappaw;

namespace {

// 2024-03-05 09:04:00 UTC.
constexpr double kLeftAt = 1709629440;
// Expected texts contain clock times, so the zone is pinned: kLeftAt reads as "09:04" here
// whatever zone the test machine is in.
const Calendar kUtc = Calendar::fixed("UTC0");

// Views and records made field by field (the types have many optional fields).
LocalPetView windowAt(PetDeviceKind kind) {
    // Each helper fills one alternative of the view and leaves its other fields at their defaults,
    // so a test depends only on the device or name it passes.
    LocalPetView::Window w;
    w.at = kind;
    return LocalPetView{w};
}

LocalPetView leavingFor(PetDeviceKind kind) {
    LocalPetView::Leaving l;
    l.to = kind;
    return LocalPetView{l};
}

LocalPetView transitTo(PetDeviceKind kind) {
    LocalPetView::InTransitElsewhere t;
    t.to = kind;
    return LocalPetView{t};
}

LocalPetView visiting(std::string name) {
    LocalPetView::VisitingFriend v;
    v.friendName = std::move(name);
    return LocalPetView{v};
}

// The pet departs from the Mac in every note made here. Without a reason the field stays empty,
// which is how the cooldown cases get an ordinary departure rather than a reminder.
PetAwayNote note(PetLocation to, double leftAt, std::optional<PetTravelReason> reason = std::nullopt) {
    PetAwayNote n;
    n.from = PetDeviceKind::mac;
    n.to = to;
    n.leftAt = PresenceDate::fromSeconds(leftAt);
    n.reason = reason;
    return n;
}

PetTravel travel(PetDeviceKind from, PetDeviceKind to, double startedAt,
                 PetTravelReason reason = PetTravelReason::follow) {
    PetTravel t;
    t.from = from;
    t.to = to;
    t.startedAt = PresenceDate::fromSeconds(startedAt);
    t.reason = reason;
    return t;
}

// The inputs keep the presence as a pointer, so the presence must outlive them. The time is given
// as seconds after kLeftAt, which lets a test step across an age limit without changing the note.
PlaygroundAwaySummary::Inputs awayOnWatch(const PetPresence* presence, double secondsLater) {
    PlaygroundAwaySummary::Inputs in;
    in.presence = presence;
    in.localView = windowAt(PetDeviceKind::watch);
    in.followYouEnabled = true;
    // This is the ordinary note. A reminder has to replace it with other words, so comparing
    // paperNoteText with this string tells which of the two was chosen.
    in.awayNoteText = "在你手腕上陪你。09:04 过去的。";
    in.locationLabel = "手腕";
    // 500 is above the 120 seconds of activity at which the "comes over by itself" hint
    // disappears, so that hint stays out of these tests.
    in.continuousActiveSeconds = 500;
    in.now = PresenceDate::fromSeconds(kLeftAt + secondsLater);
    return in;
}

// Follow-you, the watch as location and a note with the remind reason are set together. Later
// tests spoil one condition at a time, for example by turning follow-you off, and the reminder
// must then vanish.
PetPresence reminderOnWatch() {
    PetPresence p;
    p.state.followYouEnabled = true;
    p.state.location = PetLocation::watch;
    p.state.note = note(PetLocation::watch, kLeftAt, PetTravelReason::remind);
    return p;
}

struct CooldownCase {
    const char* name;
    double cooldownSeconds;
    double activeSeconds;
    std::string detail;
    std::optional<std::string> badge;
};

class AwaySummaryFollowCase : public ::testing::TestWithParam<CooldownCase> {};

// The detail is a base sentence with at most one suffix in these cases: the cooldown, or the
// activity still needed before the pet comes by itself. The badge shows the cooldown too and falls
// back to the departure time.
TEST_P(AwaySummaryFollowCase, DetailAndBadgeFollowTheCooldownAndTheActiveTime) {
    const CooldownCase& c = GetParam();
    PetPresence presence;
    // The note supplies the "09:04" badge expected when no cooldown is shown. It has no reason, so
    // nothing here can count as a standing reminder.
    presence.state.note = note(PetLocation::iphone, kLeftAt);
    PlaygroundAwaySummary::Inputs in;
    in.presence = &presence;
    in.localView = windowAt(PetDeviceKind::iphone);
    in.followYouEnabled = true;
    in.followCooldownSeconds = c.cooldownSeconds;
    in.continuousActiveSeconds = c.activeSeconds;
    in.now = PresenceDate::fromSeconds(kLeftAt + 10);
    const auto s = PlaygroundAwaySummary::make(in, kUtc);
    EXPECT_EQ(s.windowDetailText, c.detail);
    EXPECT_EQ(s.compactStatusBadge, c.badge);
}

// Cooldowns above 5 seconds are shown in minutes, rounded up: 61 gives 2 and 5.5 gives 1, while
// exactly 5 counts as none and leaves the departure time as badge. For activity the edge is 120
// seconds: 119 still shows the hint and 120 drops it.
INSTANTIATE_TEST_SUITE_P(
    Cases, AwaySummaryFollowCase,
    ::testing::Values(
        CooldownCase{"cooldown61", 61, 500, "在小窝毯子上待着 · 刚走，2 分钟内不自动乱跑", "2分后自回"},
        CooldownCase{"cooldown5IsNone", 5, 500, "在小窝毯子上待着", "09:04"},
        CooldownCase{"cooldownTiny", 5.5, 500, "在小窝毯子上待着 · 刚走，1 分钟内不自动乱跑", "1分后自回"},
        CooldownCase{"active119", 0, 119, "在小窝毯子上待着 · 连续用电脑满 2 分钟会自己过来", "09:04"},
        CooldownCase{"active120", 0, 120, "在小窝毯子上待着", "09:04"}),
    [](const auto& info) { return std::string(info.param.name); });

struct IncomingCase {
    const char* name;
    std::optional<std::string> otherName;
    std::optional<PetDeviceKind> travelFrom;
    bool chinese;
    std::string detail;
};

class AwaySummaryIncomingCase : public ::testing::TestWithParam<IncomingCase> {};

TEST_P(AwaySummaryIncomingCase, NamesWhereTheRunningPetComesFrom) {
    const IncomingCase& c = GetParam();
    PetPresence presence;
    // A case without a travel origin leaves the presence with no trip at all, so the sentence has
    // to fall back to the vague "那边" unless a device name is given.
    if (c.travelFrom) {
        presence.state.travel = travel(*c.travelFrom, PetDeviceKind::mac, kLeftAt);
    }
    PlaygroundAwaySummary::Inputs in;
    in.presence = &presence;
    in.localView = LocalPetView{LocalPetView::Incoming{}};
    // The name is optional. When it is missing the origin comes from the trip's starting device,
    // as in the phone and watch cases.
    in.otherDeviceName = c.otherName;
    in.textsAreChinese = c.chinese;
    const auto s = PlaygroundAwaySummary::make(in, kUtc);
    EXPECT_TRUE(s.isIncoming);
    EXPECT_EQ(s.windowDetailText, c.detail);
    EXPECT_EQ(s.compactStatusBadge, std::optional<std::string>("正赶来"));
}

// A Latin name gets a space on both sides only when the texts are Chinese; a Chinese name is
// joined without spaces. With no name, a trip from the phone reads "在家" and one from the watch
// "手腕".
INSTANTIATE_TEST_SUITE_P(
    Cases, AwaySummaryIncomingCase,
    ::testing::Values(IncomingCase{"latinName", "Studio", std::nullopt, true, "正从 Studio 往猫爬架跑"},
                      IncomingCase{"latinNameOtherLanguage", "Studio", std::nullopt, false, "正从Studio往猫爬架跑"},
                      IncomingCase{"chineseName", "书房", std::nullopt, true, "正从书房往猫爬架跑"},
                      IncomingCase{"noNameNoTravel", std::nullopt, std::nullopt, true, "正从那边往猫爬架跑"},
                      IncomingCase{"noNameFromPhone", std::nullopt, PetDeviceKind::iphone, true, "正从在家往猫爬架跑"},
                      IncomingCase{"noNameFromWatch", std::nullopt, PetDeviceKind::watch, true, "正从手腕往猫爬架跑"}),
    [](const auto& info) { return std::string(info.param.name); });

// The summary is made at 09:05, a minute after departure, yet the text says 09:04: the time comes
// from the note and not from the current moment.
TEST(AwaySummary, AFreshWatchReminderUrgesTheUserWithItsOwnNote) {
    const PetPresence presence = reminderOnWatch();
    const auto s = PlaygroundAwaySummary::make(awayOnWatch(&presence, 60), kUtc);
    EXPECT_TRUE(s.isX2SedentaryOnWatch);
    EXPECT_EQ(s.paperNoteText, "去你手腕催你站起来了。09:04 过去的。");
    EXPECT_EQ(s.windowDetailText, "久坐到点 · 正在手腕上催你站起来，站够会回爬架");
    EXPECT_EQ(s.compactStatusBadge, std::optional<std::string>("催站中"));
    EXPECT_EQ(s.placeLabel, "手腕");
}

TEST(AwaySummary, AnOldReminderOrOneFollowedByStandingIsAnOrdinaryAwayNote) {
    const PetPresence presence = reminderOnWatch();
    // The limit is 90 minutes and includes its end: at 5400 seconds the reminder still holds, at
    // 5401 the ordinary note from the inputs comes back.
    const auto old = PlaygroundAwaySummary::make(awayOnWatch(&presence, 5401), kUtc);
    EXPECT_FALSE(old.isX2SedentaryOnWatch);
    EXPECT_EQ(old.paperNoteText, "在你手腕上陪你。09:04 过去的。");
    EXPECT_TRUE(PlaygroundAwaySummary::make(awayOnWatch(&presence, 5400), kUtc).isX2SedentaryOnWatch);

    PetPresence stood = reminderOnWatch();
    PetEvent standing;
    standing.id = "e1";
    standing.type = PetEventType::stood;
    // The user stands up 30 seconds after the pet left, and the summary is made at 60. The event
    // is thus later than the departure and already past, which ends the reminder well before its
    // 90 minutes.
    standing.at = PresenceDate::fromSeconds(kLeftAt + 30);
    stood.eventLog.events.push_back(standing);
    const auto afterStanding = PlaygroundAwaySummary::make(awayOnWatch(&stood, 60), kUtc);
    EXPECT_FALSE(afterStanding.isX2SedentaryOnWatch);
    EXPECT_EQ(afterStanding.paperNoteText, "在你手腕上陪你。09:04 过去的。");

    PetPresence followOff = reminderOnWatch();
    // Only the flag in the shared state changes; awayOnWatch still sets followYouEnabled to true
    // in the inputs. The state's own flag must therefore be enough to end the reminder.
    followOff.state.followYouEnabled = false;
    EXPECT_FALSE(PlaygroundAwaySummary::make(awayOnWatch(&followOff, 60), kUtc).isX2SedentaryOnWatch);
}

TEST(AwaySummary, APetStillTravellingToTheWatchForAReminderHasTheTravelNote) {
    PetPresence presence;
    presence.state.followYouEnabled = true;
    presence.state.location = PetLocation::traveling;
    // The trip starts at kLeftAt + 60, which is 09:05, and the summary is made ten seconds later.
    // No note exists yet, so both the reason and the time in the text have to come from the trip.
    presence.state.travel = travel(PetDeviceKind::mac, PetDeviceKind::watch, kLeftAt + 60, PetTravelReason::remind);
    const auto s = PlaygroundAwaySummary::make(awayOnWatch(&presence, 70), kUtc);
    EXPECT_TRUE(s.isX2SedentaryOnWatch);
    EXPECT_EQ(s.paperNoteText, "从电脑跑去你手腕了。09:05 过去的。");
}

// The badge needs a time from a trip or a note. An empty presence and a null one both lack it and
// give no badge, not an empty string.
TEST(AwaySummary, WithoutTravelOrNoteThereIsNoBadge) {
    PetPresence presence;
    PlaygroundAwaySummary::Inputs in;
    in.presence = &presence;
    in.localView = windowAt(PetDeviceKind::mac);
    const auto s = PlaygroundAwaySummary::make(in, kUtc);
    EXPECT_EQ(s.windowDetailText, "在另一台电脑那边");
    EXPECT_EQ(s.compactStatusBadge, std::nullopt);
    in.presence = nullptr;
    EXPECT_EQ(PlaygroundAwaySummary::make(in, kUtc).compactStatusBadge, std::nullopt);
}

TEST(AwaySummary, AFriendsNameIsShownAsItIsNeverReadAsAFormat) {
    PlaygroundAwaySummary::Inputs in;
    // The name is made of format specifiers. It must come out character for character, so it has
    // to be inserted as data and never used as part of a pattern.
    in.localView = visiting("%@%lld%@");
    in.followYouEnabled = true;
    // A cooldown of 200 seconds would add a suffix and a minutes badge for a pet on another
    // device. During a visit neither appears: the visit takes precedence.
    in.followCooldownSeconds = 200;
    const auto s = PlaygroundAwaySummary::make(in, kUtc);
    EXPECT_EQ(s.windowDetailText, "正在%@%lld%@家串门");
    EXPECT_EQ(s.compactStatusBadge, std::optional<std::string>("串门中"));
    // An empty name is treated like an unknown friend and replaced by "朋友", so the sentence has no
    // gap.
    in.localView = visiting("");
    EXPECT_EQ(PlaygroundAwaySummary::make(in, kUtc).windowDetailText, "正在朋友家串门");
}

struct PlaceCase {
    const char* name;
    LocalPetView view;
    std::optional<std::string> otherName;
    std::string detail;
};

class AwaySummaryPlaceCase : public ::testing::TestWithParam<PlaceCase> {};

// Only the view and the optional device name are set. The sentence must therefore stand without a
// presence, cooldown or follow-you setting supplied by the case.
TEST_P(AwaySummaryPlaceCase, SaysWhereThePetIs) {
    PlaygroundAwaySummary::Inputs in;
    in.localView = GetParam().view;
    in.otherDeviceName = GetParam().otherName;
    EXPECT_EQ(PlaygroundAwaySummary::make(in, kUtc).windowDetailText, GetParam().detail);
}

// A given name replaces the word for the device kind, both for a resting pet and for one under
// way. textsAreChinese keeps its default here, and "Studio" is joined without spaces.
INSTANTIATE_TEST_SUITE_P(
    Cases, AwaySummaryPlaceCase,
    ::testing::Values(
        PlaceCase{"onWatch", windowAt(PetDeviceKind::watch), std::nullopt,
                  "在你手腕上待着"},
        PlaceCase{"namedMac", windowAt(PetDeviceKind::windows), "Studio",
                  "在Studio上待着"},
        PlaceCase{"leavingForPhone", leavingFor(PetDeviceKind::iphone), std::nullopt,
                  "正往在家跑"},
        PlaceCase{"transitToNamed", transitTo(PetDeviceKind::mac), "书房",
                  "正往书房跑"},
        PlaceCase{"here", LocalPetView{LocalPetView::Here{}}, std::nullopt, "马上回猫爬架"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(AwaySummary, TwoSummariesOfAnUnchangedPresenceAreEqual) {
    const PetPresence presence = reminderOnWatch();
    const auto in = awayOnWatch(&presence, 60);
    EXPECT_EQ(PlaygroundAwaySummary::make(in, kUtc), PlaygroundAwaySummary::make(in, kUtc));
    // The copy differs in this single flag, so the inequality shows that the flag reaches the
    // summary and takes part in the comparison.
    auto other = in;
    other.isWaitingIncoming = true;
    EXPECT_NE(PlaygroundAwaySummary::make(in, kUtc), PlaygroundAwaySummary::make(other, kUtc));
}

}  // namespace
