// The Dock patrol planner: freshness, visit rest, order, stand point and facing, the badge
// memory of the scans, all as tables over a planner with scripted times.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "desktopplay/MacDockPatrolPlanner.hpp"

namespace nappaw {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// Builds a well-formed icon 48 wide and 48 high around centerX. Without alertedAt the planner has
// to fall back on the alert time it recorded itself for the key.
MacDockAlertCandidate item(std::string key, double centerX, bool alerting = true,
                           std::optional<double> alertedAt = std::nullopt) {
    return {.key = std::move(key),
            .left = centerX - 24,
            .top = 850,
            .right = centerX + 24,
            .bottom = 898,
            .isAlerting = alerting,
            .alertedAt = alertedAt};
}

// ---- freshness ----

struct FreshCase {
    const char* name;
    std::optional<double> ownAlertedAt;   // the candidate's own time
    // When empty, markAlerted is not called at all, so the planner knows no time for the key. An
    // alerting item with no time from either source counts as fresh.
    std::optional<double> recordedAt;     // markAlerted before
    bool alerting;
    double now;
    bool fresh;
};

class Freshness : public ::testing::TestWithParam<FreshCase> {};

TEST_P(Freshness, Table) {
    const FreshCase& c = GetParam();
    MacDockPatrolPlanner p;
    if (c.recordedAt) p.markAlerted("dock:1", *c.recordedAt);
    // An alert is fresh from age 0 up to and including 15 s: 100 - 85 = 15 passes, 100 - 84.99 =
    // 15.01 does not. A time after now fails too, and the candidate's own time decides even when
    // the recorded one would give the other answer.
    EXPECT_EQ(p.isFreshAlert(item("dock:1", 500, c.alerting, c.ownAlertedAt), c.now), c.fresh);
}

INSTANTIATE_TEST_SUITE_P(
    DockPatrolPlanner, Freshness,
    ::testing::Values(FreshCase{"noTimeAnywhereIsFresh", std::nullopt, std::nullopt, true, 100, true},
                      FreshCase{"notAlertingNeverFresh", std::nullopt, std::nullopt, false, 100, false},
                      FreshCase{"recordedJustNow", std::nullopt, 100, true, 100, true},
                      FreshCase{"recorded15sAgoStillFresh", std::nullopt, 85, true, 100, true},
                      FreshCase{"recorded15_01sAgoStale", std::nullopt, 84.99, true, 100, false},
                      FreshCase{"ownTimeWinsOverRecorded", 99, 10, true, 100, true},
                      FreshCase{"ownTimeStale", 80, 100, true, 100, false},
                      FreshCase{"alertInTheFutureIsNotFresh", 101, std::nullopt, true, 100, false},
                      FreshCase{"nonFiniteNow", std::nullopt, std::nullopt, true, kNaN, false},
                      FreshCase{"nonFiniteOwnTime", kInf, std::nullopt, true, 100, false}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- visit rest ----

struct VisitCase {
    const char* name;
    const char* markedKey;
    // A non-finite time leaves no visit behind, so the key stays free to be chosen.
    double visitedAt;
    const char* askedKey;
    double now;
    bool recent;
};

class VisitRest : public ::testing::TestWithParam<VisitCase> {};

TEST_P(VisitRest, Table) {
    const VisitCase& c = GetParam();
    MacDockPatrolPlanner p;
    p.markVisited(c.markedKey, c.visitedAt);
    // The rest ends at exactly 45 s: at 144.9 the visit is 44.9 s old and still recent, at 145 it
    // is over. A visit later than now still counts as recent, unlike an alert later than now,
    // which is not fresh.
    EXPECT_EQ(p.wasRecentlyVisited(c.askedKey, c.now), c.recent);
}

INSTANTIATE_TEST_SUITE_P(
    DockPatrolPlanner, VisitRest,
    ::testing::Values(VisitCase{"visited44_9sAgo", "dock:1", 100, "dock:1", 144.9, true},
                      VisitCase{"visited45sAgoQualifiesAgain", "dock:1", 100, "dock:1", 145, false},
                      VisitCase{"visitLaterThanNowIsRecent", "dock:1", 200, "dock:1", 100, true},
                      VisitCase{"keysAreTrimmed", "  dock:1\n", 100, "\tdock:1 ", 110, true},
                      VisitCase{"otherKey", "dock:1", 100, "dock:2", 110, false},
                      VisitCase{"emptyKeyIsNeverRecorded", "   ", 100, "", 110, false},
                      VisitCase{"nonFiniteVisitIsIgnored", "dock:1", kNaN, "dock:1", 110, false},
                      VisitCase{"nonFiniteNow", "dock:1", 100, "dock:1", kInf, false}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- which item, where the pet stands, which way it faces ----

struct DecideCase {
    const char* name;
    // Order matters only for items equally far from the pet, where the first in the list is taken:
    // 600 and 800 are both 100 from a pet at 700.
    std::vector<MacDockAlertCandidate> candidates;
    double minX, maxX, petX, petSize;
    std::optional<std::string> targetKey;  // none: no decision
    // This and faceRight are not checked when no decision is expected; the rows then hold fillers.
    double standX;
    bool faceRight;
};

class Decide : public ::testing::TestWithParam<DecideCase> {};

TEST_P(Decide, Table) {
    const DecideCase& c = GetParam();
    MacDockPatrolPlanner p;
    // Any row can use this key for an item still at rest, since 10 s is well under the 45 s limit.
    p.markVisited("dock:visited", 90);  // 10 s before now
    const auto d = p.decide(c.candidates, c.minX, c.maxX, c.petX, c.petSize, 100);
    // A row without a target ends at the return below; a mismatch must stop here, before either
    // optional is dereferenced.
    ASSERT_EQ(d.has_value(), c.targetKey.has_value());
    if (!d) return;
    EXPECT_EQ(d->target.key, *c.targetKey);
    EXPECT_NEAR(d->standX, c.standX, 1e-9);
    EXPECT_EQ(d->faceRight, c.faceRight);
    // The sniff and tap values are the same for every decision, whatever the item, side or pet
    // size, so they are checked here and not in the table.
    EXPECT_EQ(d->sniffPauseSeconds, 0.55);
    EXPECT_EQ(d->pawTapCount, 2);
    EXPECT_EQ(d->pawTapIntervalSeconds, 0.35);
    EXPECT_TRUE(d->triggerIconMicroBounce);
}

// Takes raw edges, because item() cannot make a flat or inverted box. The result alerts and
// carries no time, so freshness cannot be what rejects it; the edges or the blank key must be.
MacDockAlertCandidate edges(std::string key, double l, double t, double r, double b) {
    return {.key = std::move(key), .left = l, .top = t, .right = r, .bottom = b, .isAlerting = true, .alertedAt = std::nullopt};
}

// The pet stops a quarter of its size from the item's centre: 26 for 104, 13 for 52. At 1430 that
// gives 1404, past the limit 1440 - 57.2 = 1382.8, so the limit is used. In a span of 0 to 100 the
// two limits cross, 57.2 against 42.8, and the middle, 50, is taken. A non-finite petX becomes
// 720, left of 900, so the pet faces right.
INSTANTIATE_TEST_SUITE_P(
    DockPatrolPlanner, Decide,
    ::testing::Values(
        DecideCase{"noCandidates", {}, 0, 1440, 700, 104, std::nullopt, 0, false},
        // From the left the pet stops left of the item and faces right; from the right the other way.
        DecideCase{"targetRightOfPet", {item("dock:1", 900)}, 0, 1440, 700, 104, "dock:1", 900 - 26, true},
        DecideCase{"targetLeftOfPet", {item("dock:1", 300)}, 0, 1440, 700, 104, "dock:1", 300 + 26, false},
        DecideCase{"petRightBelowTheItemComesFromTheLeft", {item("dock:1", 700)}, 0, 1440, 700, 104, "dock:1",
                   700 - 26, true},
        DecideCase{"nearestWins", {item("dock:far", 1200), item("dock:near", 600)}, 0, 1440, 700, 104, "dock:near",
                   600 + 26, false},
        DecideCase{"earliestOfEqualsWins", {item("dock:a", 600), item("dock:b", 800)}, 0, 1440, 700, 104, "dock:a",
                   600 + 26, false},
        DecideCase{"recentlyVisitedIsSkipped", {item("dock:visited", 650), item("dock:other", 1000)}, 0, 1440, 700,
                   104, "dock:other", 1000 - 26, true},
        DecideCase{"onlyTheVisitedOne", {item("dock:visited", 650)}, 0, 1440, 700, 104, std::nullopt, 0, false},
        DecideCase{"notAlertingIsNoCandidate", {item("dock:1", 650, false)}, 0, 1440, 700, 104, std::nullopt, 0,
                   false},
        DecideCase{"staleOwnAlert", {item("dock:1", 650, true, 50.0)}, 0, 1440, 700, 104, std::nullopt, 0, false},
        DecideCase{"unusableEdgesAndKeys",
                   {edges(" ", 10, 10, 50, 50), edges("dock:flat", 600, 10, 640, 10),
                    edges("dock:inverted", 640, 10, 600, 50), edges("dock:nan", kNaN, 10, 50, 50)},
                   0, 1440, 700, 104, std::nullopt, 0, false},
        // The stand point keeps 0.55 sizes inside the span.
        DecideCase{"clampedToTheRightMargin", {item("dock:1", 1430)}, 0, 1440, 700, 104, "dock:1", 1440 - 57.2,
                   true},
        DecideCase{"clampedToTheLeftMargin", {item("dock:1", 10)}, 0, 1440, 700, 104, "dock:1", 57.2, false},
        DecideCase{"spanTooNarrowStandsInTheMiddle", {item("dock:1", 90)}, 0, 100, 10, 104, "dock:1", 50, true},
        DecideCase{"badPetSizeMeans104", {item("dock:1", 900)}, 0, 1440, 700, kNaN, "dock:1", 900 - 26, true},
        DecideCase{"tinyPetSizeMeans104", {item("dock:1", 900)}, 0, 1440, 700, 0.5, "dock:1", 900 - 26, true},
        DecideCase{"nonFinitePetXIsTheMiddle", {item("dock:1", 900)}, 0, 1440, kNaN, 52, "dock:1", 900 - 13, true}),
    [](const auto& info) { return std::string(info.param.name); });

// Choosing an item does not count as visiting it. The caller has to call markVisited, or the same
// item can be chosen again while its alert is fresh.
TEST(DockPatrolPlanner, DecideChangesNoState) {
    MacDockPatrolPlanner p;
    p.markAlerted("dock:1", 95);
    ASSERT_TRUE(p.decide({item("dock:1", 900)}, 0, 1440, 700, 104, 100));
    EXPECT_TRUE(p.visitedAt().empty());
    EXPECT_EQ(p.alertedAtByKey().size(), 1u);
    EXPECT_EQ(p.lastAlertAt(), 95);
}

TEST(DockPatrolPlanner, TheLatestAlertIsKeptAndAnEarlierOneDoesNotLowerIt) {
    MacDockPatrolPlanner p;
    // Minus infinity stands for no alert yet, so any finite time is later than it.
    EXPECT_EQ(p.lastAlertAt(), -kInf);
    p.markAlerted("dock:1", 50);
    p.markAlerted("dock:2", 30);
    // The time 90 is later than 50, so a blank key that was accepted would show in lastAlertAt as
    // well as in the size of the map.
    p.markAlerted(" ", 90);
    p.markAlerted("dock:3", kNaN);
    EXPECT_EQ(p.lastAlertAt(), 50);
    // The earlier alert of dock:2 does not lower the latest time, but it is still stored under its
    // own key.
    EXPECT_EQ(p.alertedAtByKey().size(), 2u);
}

// ---- the badge memory of the scans ----
// A badge that merely lasts is no news: scanned every 8 s, it alerts once, and once more
// only when its count rises (a drop and a later rise over the dropped count also counts).

struct ScanStep {
    // Must differ between the scans of one case, because the test recognises a new alert by its
    // time being equal to this one.
    double at;
    // An item listed with count 0 was seen without a badge, which resets its count at once. An
    // item left out was not seen, and its old count stays until it has been away too long.
    std::vector<MacDockBadgeSighting> items;
    std::vector<std::string> alertedNow;  // keys whose alert time is `at` after the scan
};

struct BadgeCase {
    const char* name;
    std::vector<ScanStep> scans;
};

class BadgeMemory : public ::testing::TestWithParam<BadgeCase> {};

TEST_P(BadgeMemory, Table) {
    // One planner lives through all scans of a case, since each result depends on the counts
    // remembered from the scans before.
    MacDockPatrolPlanner p;
    for (const ScanStep& scan : GetParam().scans) {
        SCOPED_TRACE(scan.at);
        p.noteScan(scan.items, scan.at);
        std::vector<std::string> alertedNow;
        // The map also holds alerts from earlier scans; comparing the time leaves those out. Exact
        // equality works because the planner stores the scan time unchanged.
        for (const auto& [key, at] : p.alertedAtByKey())
            if (at == scan.at) alertedNow.push_back(key);
        EXPECT_EQ(alertedNow, scan.alertedNow);
    }
}

// A count is compared with the last one seen, not the highest: after 5 and 3, a 4 alerts. With 4
// and 1 under one key in a single scan the 1 is kept, so the next 2 is a rise. In the 45 s case
// the old count is already gone when the scan at 46 compares, so an equal count of 2 alerts again.
INSTANTIATE_TEST_SUITE_P(
    DockPatrolPlanner, BadgeMemory,
    ::testing::Values(
        BadgeCase{"aLastingBadgeAlertsOnce",
                  {{0, {{"dock:1", 3}}, {"dock:1"}}, {8, {{"dock:1", 3}}, {}}, {16, {{"dock:1", 3}}, {}},
                   {24, {{"dock:1", 3}}, {}}}},
        BadgeCase{"aRisingCountAlertsAgain",
                  {{0, {{"dock:1", 1}}, {"dock:1"}}, {8, {{"dock:1", 1}}, {}}, {16, {{"dock:1", 2}}, {"dock:1"}},
                   {24, {{"dock:1", 2}}, {}}}},
        BadgeCase{"aFallThenARiseAlerts",
                  {{0, {{"dock:1", 5}}, {"dock:1"}}, {8, {{"dock:1", 3}}, {}}, {16, {{"dock:1", 4}}, {"dock:1"}}}},
        BadgeCase{"aBadgeBackAfterItWasClearedIsNew",
                  {{0, {{"dock:1", 1}}, {"dock:1"}}, {8, {{"dock:1", 0}}, {}}, {16, {{"dock:1", 1}}, {"dock:1"}}}},
        BadgeCase{"eachItemOnItsOwn",
                  {{0, {{"dock:1", 1}}, {"dock:1"}}, {8, {{"dock:1", 1}, {"dock:2", 1}}, {"dock:2"}}}},
        BadgeCase{"noBadgeNoAlert", {{0, {{"dock:1", 0}, {"", 4}}, {}}}},
        BadgeCase{"keysAreTrimmed", {{0, {{" dock:1 ", 2}}, {"dock:1"}}, {8, {{"dock:1", 2}}, {}}}},
        BadgeCase{"theLaterOfTwoEqualKeysStands",
                  {{0, {{"dock:1", 4}, {"dock:1", 1}}, {"dock:1"}}, {8, {{"dock:1", 2}}, {"dock:1"}}}},
        // Gone from the scans for more than 45 s: forgotten, so its return is news.
        BadgeCase{"forgottenAfter45sAway",
                  {{0, {{"dock:1", 2}}, {"dock:1"}}, {40, {}, {}}, {46, {{"dock:1", 2}}, {"dock:1"}}}},
        BadgeCase{"rememberedWithin45sAway",
                  {{0, {{"dock:1", 2}}, {"dock:1"}}, {40, {}, {}}, {44, {{"dock:1", 2}}, {}}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(DockPatrolPlanner, TheMemoryShrinksToTheItemsStillSeen) {
    MacDockPatrolPlanner p;
    std::vector<MacDockBadgeSighting> many;
    for (int i = 0; i < 50; ++i) many.push_back({"dock:" + std::to_string(i), 1});
    p.noteScan(many, 0);
    // The visits are 1 s younger than the sightings and alerts, so the scans below test both ages.
    for (int i = 0; i < 50; ++i) p.markVisited("dock:" + std::to_string(i), 1);
    EXPECT_EQ(p.lastBadgeByKey().size(), 50u);
    EXPECT_EQ(p.alertedAtByKey().size(), 50u);
    EXPECT_EQ(p.visitedAt().size(), 50u);

    // Only dock:7 stays; the rest are kept while they are fresh, then forgotten.
    p.noteScan({{"dock:7", 1}}, 45);
    // At 45 the absent items were last seen exactly 45 s ago, which is not yet over the limit.
    EXPECT_EQ(p.lastBadgeByKey().size(), 50u);
    EXPECT_EQ(p.visitedAt().size(), 50u);
    // Sightings are now 46.5 s old and visits 45.5 s, both over the limit. One visit of the fifty
    // equally old ones is still kept, so age alone does not decide what goes.
    p.noteScan({{"dock:7", 1}}, 46.5);
    EXPECT_EQ(p.lastBadgeByKey().size(), 1u);
    EXPECT_EQ(p.alertedAtByKey().size(), 1u);
    EXPECT_EQ(p.visitedAt().size(), 1u);
    EXPECT_TRUE(p.lastBadgeByKey().contains("dock:7"));
    EXPECT_EQ(p.alertedAtByKey().at("dock:7"), 0) << "the lasting badge keeps its first alert time";
}

// The mend end to end over the planner: a lasting badge, scanned every 8 s, is chosen once;
// after the visit rest it is not chosen again until its count rises.
TEST(DockPatrolPlanner, ALastingBadgeIsPatrolledOnceAndAgainOnlyWhenItsCountRises) {
    // The alert at 0 is patrolled at once. At 8 it is still fresh, but the visit rest blocks it;
    // at 48 the rest is over, but the alert is 48 s old and stale. The count rises at 120, a
    // multiple of 8, and the same course repeats from there.
    MacDockPatrolPlanner p;
    int patrols = 0;
    std::vector<double> patrolTimes;
    for (double t = 0; t <= 200; t += 8) {
        const int count = t < 120 ? 3 : 4;
        // The scan comes before the decision so that a rise is acted on in the same round. In the
        // other order the second patrol would come at 128 instead of 120.
        p.noteScan({{"dock:1", count}}, t);
        if (const auto d = p.decide({item("dock:1", 900)}, 0, 1440, 700, 104, t)) {
            ++patrols;
            patrolTimes.push_back(t);
            // Without this the item would be chosen again at 8, when its alert is only 8 s old.
            p.markVisited(d->target.key, t);
        }
    }
    EXPECT_EQ(patrols, 2);
    EXPECT_EQ(patrolTimes, (std::vector<double>{0, 120}));
}

}  // namespace
}  // namespace nappaw
