// The row perch decisions: scan throttle, window cool-downs, the walkable span, stroll
// targets, the next action with its draws, and matching the perched row after a rescan.
#include <gtest/gtest.h>

#include <vector>

#include "desktopplay/MacUiRowPerchPlanner.hpp"
#include "desktopplay/stepping/SteppingTestSupport.hpp"

namespace nappaw {
namespace {

using stepping_test::CountingRandom;
using stepping_test::kInf;
using stepping_test::kNaN;
using stepping_test::line;
using stepping_test::surf;
using Action = MacUiRowNextAction;
using K = MacUiSurfaceKind;
using R = MacUiRowPerchPlanner;
using Result = MacUiRowReconcileResult;

// Before the first scan any finite time is accepted, even a negative one. After a scan at 100 the
// default interval of 5 holds until 105, and 105 itself is allowed.
TEST(RowPerchPlanner, ScanThrottle) {
    R p;
    EXPECT_TRUE(p.shouldScan(0));
    EXPECT_TRUE(p.shouldScan(-1e9));
    EXPECT_FALSE(p.shouldScan(kInf));
    EXPECT_FALSE(p.shouldScan(kNaN));
    p.markScanned(100);
    EXPECT_FALSE(p.shouldScan(104.9));
    EXPECT_TRUE(p.shouldScan(105));
    EXPECT_TRUE(p.shouldScan(100, -3)) << "a negative interval acts as 0";
    EXPECT_TRUE(p.shouldScan(100, kNaN));
    // Even with no interval, a time before the last scan is refused.
    EXPECT_FALSE(p.shouldScan(99.9, 0));
    p.markScanned(kNaN);
    p.markScanned(kInf);
    // Marking a scan at a time that is not finite leaves the earlier mark in place.
    EXPECT_EQ(p.lastScanAt, 100);
    p.reset();
    // Time 0 lies before the scan at 100, so this passes only because reset forgot that scan.
    EXPECT_TRUE(p.shouldScan(0));
}

TEST(RowPerchPlanner, WindowCoolDowns) {
    R p;
    // A duration that is zero, negative or not finite stores nothing, and neither does a start
    // time that is not a number.
    for (double bad : {0.0, -5.0, kInf, kNaN}) p.coolDownWindow(7, 10, bad);
    p.coolDownWindow(7, kNaN, 90);
    EXPECT_TRUE(p.windowCooldownUntil.empty());
    // Due at 10 + 90 = 100. The window is blocked strictly before that time and free from 100 on.
    p.coolDownWindow(7, 10, 90);
    EXPECT_TRUE(p.isWindowCoolingDown(7, 99.9));
    EXPECT_FALSE(p.isWindowCoolingDown(7, 100)) << "due exactly now";
    EXPECT_FALSE(p.isWindowCoolingDown(8, 50));
    EXPECT_FALSE(p.isWindowCoolingDown(7, kNaN));
    // 20 + 5 = 25 is earlier than the stored 100 and still replaces it: the latest call counts,
    // not the longest cool-down.
    p.coolDownWindow(7, 20, 5);
    EXPECT_EQ(p.windowCooldownUntil.at(7), 25) << "a second call replaces the time";
}

TEST(RowPerchPlanner, TheCoolDownMapIsSweptOnlyOnceItHoldsTwentyFiveWindows) {
    R p;
    for (std::uint32_t id = 1; id <= 23; ++id) p.coolDownWindow(id, 0, 50);  // due at 50
    p.coolDownWindow(100, 0, 80);                                            // due at 80
    // The new entry is due at 61 and window 100 at 80, so both outlive the sweep at 60 that their
    // twenty-three neighbours do not.
    p.coolDownWindow(24, 60, 1);  // 25 entries now: the 23 due by 60 go
    EXPECT_EQ(p.windowCooldownUntil.size(), 2u);
    EXPECT_TRUE(p.windowCooldownUntil.contains(24));
    EXPECT_TRUE(p.windowCooldownUntil.contains(100));

    R exact;
    for (std::uint32_t id = 1; id <= 23; ++id) exact.coolDownWindow(id, 0, 50);
    exact.coolDownWindow(24, 60, 1);
    EXPECT_EQ(exact.windowCooldownUntil.size(), 24u) << "below 25 nothing is swept, expired or not";
    // Window 24 is already in the map, so this changes its due time to 50 without adding an entry.
    // All 24 are now due at 50.
    exact.coolDownWindow(24, 0, 50);
    // Window 99 is the 25th entry and starts the sweep at 50, when the other 24 fall due. Only 99,
    // due at 60, remains.
    exact.coolDownWindow(99, 50, 10);
    EXPECT_EQ(exact.windowCooldownUntil.size(), 1u) << "entries due at exactly now go as well";
}

// The inset at each end is the smaller of 0.35 body and a quarter of the row. With body 104 and
// 100 pt that is 25, not 36.4; with body 100 and 1000 pt it is 35. The quarter keeps half the
// width walkable on narrow rows, so the span cannot turn inside out.
TEST(RowPerchPlanner, WalkSpan) {
    EXPECT_EQ(R::walkSpan(0, 100, 104), (MacUiBand{25, 75}));
    EXPECT_EQ(R::walkSpan(0, 10, 104), (MacUiBand{2.5, 7.5}));
    EXPECT_EQ(R::walkSpan(0, 1000, 100), (MacUiBand{35, 965}));
    EXPECT_EQ(R::walkSpan(10, 10, 100), std::nullopt);
    EXPECT_EQ(R::walkSpan(0, 100, 0), std::nullopt);
    EXPECT_EQ(R::walkSpan(kNaN, 100, 100), std::nullopt);
    EXPECT_EQ(R::walkSpan(0, 100, kInf), std::nullopt);
}

TEST(RowPerchPlanner, StrollTargets) {
    struct Row {
        const char* what;
        MacUiSurfaceRect row;
        double footX;
        std::deque<double> script;
        std::optional<double> target;
        std::size_t draws;
    };
    const Row rows[] = {
        {"a 140 pt row is too short for body 104", line(0, 0, 140), 70, {}, std::nullopt, 0},
        {"at the span's left end only rightward, no coin", line(0, 0, 1000), 0, {0.0}, 80, 1},
        {"at the right end only leftward", line(0, 0, 1000), 1000, {1.0}, 35, 1},
        {"both ways: the coin goes right", line(0, 0, 1000), 500, {0.7, 0.0}, 545, 2},
        {"both ways: the coin goes left", line(0, 0, 1000), 500, {0.2, 0.5}, 500 - (45 + 420 * 0.5), 2},
        {"neither side has room", line(0, 0, 150), 75, {}, std::nullopt, 0},
        {"a foot that is not a number", line(0, 0, 1000), kNaN, {}, std::nullopt, 0},
    };
    for (const Row& r : rows) {
        CountingRandom random(r.script);
        const double body = std::string_view(r.what).starts_with("a 140") ? 104 : 100;
        const auto target = R::pickWalkTarget(r.row, r.footX, body, random);
        // An assertion that ends the test, so that the expected target below is read only when
        // both sides have a value.
        ASSERT_EQ(target.has_value(), r.target.has_value()) << r.what;
        if (target) { EXPECT_NEAR(*target, *r.target, 1e-9) << r.what; }
        EXPECT_EQ(random.draws, r.draws) << r.what;
    }
}

// A long row with the foot in the middle, so both stroll directions are open unless a test
// replaces the row. The rested flag selects between the first rest and the weighing of the ways
// on.
MacUiRowNextActionInput rowPerchInput(bool rested, bool up = false, MacUiRowRestTuning tuning = {}) {
    MacUiRowNextActionInput in;
    in.row = line(0, 100, 1000);
    in.footX = 500;
    in.body = 100;
    in.canContinueUp = up;
    in.favorDescend = true;
    in.hasCompletedInitialRest = rested;
    in.tuning = tuning;
    return in;
}

// The first draw sets the duration between the ordered bounds: 180 and 20 with 0.5 give 20 + 160 ×
// 0.5 = 100. A second draw decides on dozing, but only when the chance leaves it open; at 0, at 1
// or when it is not a number the outcome is fixed and one draw suffices.
TEST(RowPerchPlanner, TheFirstRestDozesOrStaysAwakeForABoundedTime) {
    struct Row {
        const char* what;
        MacUiRowRestTuning tuning;
        std::deque<double> script;
        Action action;
        std::size_t draws;
    };
    const Row rows[] = {
        {"bounds below 1 s give exactly 1 s", {1, 0.2, 0.5, 0.25}, {0.7}, Action::restAndDoze(1), 1},
        {"swapped bounds are put in order", {1, 180, 20, 0.25}, {0.5}, Action::restAndDoze(100), 1},
        {"doze chance 1 always dozes", {1, 20, 180, 0.25}, {0.0}, Action::restAndDoze(20), 1},
        {"doze chance not a number dozes", {kNaN, 20, 180, 0.25}, {0.0}, Action::restAndDoze(20), 1},
        {"doze chance 0 stays awake", {0, 20, 180, 0.25}, {0.25}, Action::restAwake(60), 1},
        {"below the doze chance", {0.4, 20, 180, 0.25}, {0.0, 0.39}, Action::restAndDoze(20), 2},
        {"at the doze chance", {0.4, 20, 180, 0.25}, {0.0, 0.4}, Action::restAwake(20), 2},
    };
    for (const Row& r : rows) {
        CountingRandom random(r.script);
        // A way up is offered in each row, yet the result is a rest: until the first rest is done
        // the ways on are not considered.
        EXPECT_EQ(R::nextAction(rowPerchInput(false, true, r.tuning), random), r.action) << r.what;
        EXPECT_EQ(random.draws, r.draws) << r.what;
    }
    // The default tuning must keep the rest between 20 and 180 s, whichever kind of rest is drawn.
    for (std::uint64_t seed = 1; seed <= 50; ++seed) {
        SeededRandom random(seed);
        const Action a = R::nextAction(rowPerchInput(false), random);
        EXPECT_GE(a.value, 20);
        EXPECT_LE(a.value, 180);
    }
}

TEST(RowPerchPlanner, AfterTheFirstRestTheWaysOnAreWeighed) {
    // Both stroll directions open: u1, coin, distance, u3.
    struct Row {
        const char* what;
        bool up;
        bool favorDescend;
        double walkChance;
        double u3;
        Action::Kind kind;
    };
    // The weights are the stroll chance, 0.35 for up and 0.4 for down, or 0.3 when descent is not
    // favoured, and u3 is scaled by their sum. In the last row 0.66 × 0.9 = 0.594 falls below 0.25
    // + 0.35, so the pet goes up; with the full 0.4 the same draw would lead down.
    const Row rows[] = {
        {"stroll below 0.25", true, true, 0.25, 0.24, Action::Kind::walkAlongRow},
        {"up from 0.25 to 0.6", true, true, 0.25, 0.25, Action::Kind::continueUp},
        {"up just below 0.6", true, true, 0.25, 0.599, Action::Kind::continueUp},
        {"down from 0.6", true, true, 0.25, 0.6, Action::Kind::descendOrReturn},
        {"no way up: down from 0.25 / 0.65", false, true, 0.25, 0.39, Action::Kind::descendOrReturn},
        {"no way up: stroll below 0.25 / 0.65", false, true, 0.25, 0.38, Action::Kind::walkAlongRow},
        {"a negative stroll chance never strolls", true, true, -1, 0.0, Action::Kind::continueUp},
        {"not favouring descent weighs down 0.3", true, false, 0.25, 0.66, Action::Kind::continueUp},
    };
    for (const Row& r : rows) {
        MacUiRowNextActionInput in = rowPerchInput(true, r.up, {0.4, 20, 180, r.walkChance});
        in.favorDescend = r.favorDescend;
        // The coin 0.9 and the distance 0.0 fix the stroll target at 500 + 45 = 545. The target is
        // drawn before the choice, so all four draws are used even when the pet then leaves the
        // row.
        CountingRandom random({0.5, 0.9, 0.0, r.u3});
        const Action a = R::nextAction(in, random);
        EXPECT_EQ(a.kind, r.kind) << r.what;
        if (a.kind == Action::Kind::walkAlongRow) { EXPECT_DOUBLE_EQ(a.value, 545) << r.what; }
        EXPECT_EQ(random.draws, 4u) << r.what;
    }
}

TEST(RowPerchPlanner, WithNoStrollAndNoWayUpThePetAlwaysLeavesDownward) {
    MacUiRowNextActionInput in = rowPerchInput(true, false);
    // 120 pt are too short for a stroll with body 100, so the coin and distance draws fall away
    // and the script holds only u1 and u3. Down is the one way left, whatever u3 says.
    in.row = line(400, 100, 520);  // too short to stroll
    for (double u3 : {0.0, 0.3, 0.7, 0.999}) {
        CountingRandom random({0.5, u3});
        EXPECT_EQ(R::nextAction(in, random), Action::descendOrReturn()) << u3;
    }
}

// A match must lie within 65 pt vertically, pass within 25 pt of the foot, overlap the old row
// enough, fit inside the window and not be too thin. Small shifts count as unchanged but return
// the newly scanned rectangle. Otherwise the result carries the vertical shift and the foot
// clamped into the new walk span: for 100 … 400 that span is 135 … 365, so a foot at 395 moves to
// 365.
TEST(RowPerchPlanner, ReconcileMatchesTheRowAgain) {
    const MacUiSurfaceRect row = line(100, 300, 700);
    const double body = 100;
    struct Row {
        const char* what;
        std::vector<MacUiSurfaceRect> surfaces;
        double footX;
        Result result;
    };
    const Row rows[] = {
        {"the same row", {line(0, 50, 900), row}, 400, Result::unchanged(row)},
        {"within the tolerances", {line(101, 301.5, 698)}, 400, Result::unchanged(line(101, 301.5, 698))},
        {"scrolled 10 pt up", {line(100, 290, 700)}, 400, Result::follow(line(100, 290, 700), -10, 400)},
        {"shortened: the foot clamped into the new span", {line(100, 300, 400)}, 395,
         Result::follow(line(100, 300, 400), 0, 365)},
        {"a desktop icon never matches", {surf(K::desktopIcon, 100, 300, 700)}, 400, Result::lost()},
        {"too far from the foot", {line(100, 300, 374)}, 400, Result::lost()},
        {"within a quarter body of the foot", {line(100, 300, 375)}, 400,
         Result::follow(line(100, 300, 375), 0, 340)},
        {"too far up", {line(100, 234, 700)}, 400, Result::lost()},
        {"at the vertical radius", {line(100, 235, 700)}, 400, Result::follow(line(100, 235, 700), -65, 400)},
        {"too little overlap with the old row", {line(590, 300, 1000)}, 600, Result::lost()},
        {"outside the window", {line(100, 300, 700, 150)}, 400, Result::lost()},
        {"too thin", {line(100, 300, 700, 7)}, 400, Result::lost()},
        {"empty list", {}, 400, Result::lost()},
    };
    for (const Row& r : rows) {
        EXPECT_EQ(R::reconcile(row, r.surfaces, r.footX, 0, 400, body), r.result) << r.what;
    }
}

// The score is the vertical distance plus 4 for another kind, and the lowest wins. On a tie the
// earlier entry in the list stays, which is why the last two checks use the same pair in both
// orders.
TEST(RowPerchPlanner, ReconcilePrefersTheSameKindUnlessAnotherIsMoreThanFourPointsCloser) {
    const MacUiSurfaceRect row = line(100, 300, 700);
    const MacUiSurfaceRect sameKind = line(100, 306, 700);         // score 6
    const MacUiSurfaceRect closerCard = surf(K::card, 100, 301, 700);  // score 1 + 4
    const MacUiSurfaceRect lessCloseCard = surf(K::card, 100, 302.5, 700);  // score 6.5
    const MacUiSurfaceRect tiedCard = surf(K::card, 100, 302, 700);  // score 6
    auto winner = [&](std::vector<MacUiSurfaceRect> list) {
        return R::reconcile(row, list, 400, 0, 1000, 100).row;
    };
    EXPECT_EQ(winner({sameKind, closerCard}), closerCard);
    EXPECT_EQ(winner({sameKind, lessCloseCard}), sameKind);
    EXPECT_EQ(winner({tiedCard, sameKind}), tiedCard) << "exactly 4 pt closer and earlier";
    EXPECT_EQ(winner({sameKind, tiedCard}), sameKind);
}

// The list contains the row itself, a perfect match, so each loss comes from the bad argument
// alone: no body, a foot that is not a number, a window without height, an infinite window edge.
TEST(RowPerchPlanner, ReconcileRefusesInvalidInput) {
    const MacUiSurfaceRect row = line(100, 300, 700);
    const std::vector<MacUiSurfaceRect> list = {row};
    EXPECT_EQ(R::reconcile(row, list, 400, 0, 400, 0), Result::lost());
    EXPECT_EQ(R::reconcile(row, list, kNaN, 0, 400, 100), Result::lost());
    EXPECT_EQ(R::reconcile(row, list, 400, 400, 400, 100), Result::lost());
    EXPECT_EQ(R::reconcile(row, list, 400, kInf, 400, 100), Result::lost());
    // A tiny vertical factor still searches 8 pt.
    EXPECT_EQ(R::reconcile(row, std::vector{line(100, 308, 700)}, 400, 0, 400, 100, 0.01).kind,
              Result::Kind::follow);
    // The factor 0.01 would give a radius of 1 pt; raised to 8 it still finds the row at 308
    // above, but not this one at 308.5.
    EXPECT_EQ(R::reconcile(row, std::vector{line(100, 308.5, 700)}, 400, 0, 400, 100, 0.01), Result::lost());
}

}  // namespace
}  // namespace nappaw
