/*
 * Exercises the plan builders for plays aimed at page elements, along with the weighted choice of
 * a picture to nap on. Each test fills in a blank page, calls a builder through run with scripted
 * draws, and checks the target, foot position, facing, hold and stare, or that no plan comes back.
 * Distances mostly scale with the pet size of 104, so many expected numbers are a fraction of a
 * body. The page fields are changed step by step within a test, so later checks depend on the
 * edits made before them.
 */
#include "webplay/WebPlayElementPlans.hpp"

#include <gtest/gtest.h>

#include <deque>

#include "webplay/WebPlayConfig.hpp"
#include "webplay/WebPlayScheduler.hpp"
#include "webplay/plan/PlanTestSupport.hpp"

namespace nappaw {
namespace {

using namespace webplay_plan_test;

// The same draws go to all builders run here, so a plan reporting another stare or no glance, such
// as the pounce with 0.75 or the input watch, shows what the builder itself decided.
constexpr WebPlayPlanDraws kElementDraws{1.0, true};

// Runs one builder with a fresh picker over a scripted random source.
template <class Build>
std::optional<WebPlayPlan> run(Build build, const WebPageSnapshotFields& f, std::deque<double> units = {},
                               const WebPlayConfig& config = WebPlayConfig{}) {
    // A fresh picker means that one run's variant cannot influence the next. With no units given,
    // the random source returns 0 for each draw.
    WebPlayVariantPicker picker;
    CountingRandom random(std::move(units));
    return build(snap(f), config, picker, random, kElementDraws);
}

// The builders without stare and glance, adapted to the same call.
const auto startle = [](const WebPageSnapshot& s, const WebPlayConfig& c, WebPlayVariantPicker& p, RandomSource& r,
                        WebPlayPlanDraws) { return buildStartlePlan(s, c, p, r); };
// Drops the draws argument, which this builder does not take, so that run can call it like the
// others.
const auto blankWait = [](const WebPageSnapshot& s, const WebPlayConfig& c, WebPlayVariantPicker& p, RandomSource& r,
                          WebPlayPlanDraws) { return buildBlankWaitPlan(s, c, p, r); };

TEST(PickNapImage, BrightPicturesWeighMoreAndUnhintedOnesAreDrawnUniformly) {
    // The weights fit 0.25 + 1.75 * brightness^2: 0.1 gives 0.2675 and 0.9 gives 1.6675, with a
    // sum of 1.935.
    const std::vector<WebElementRect> hinted = {el(0, 0, 10, 10, WebElementKind::image, 0.1),
                                                el(20, 0, 30, 10, WebElementKind::image, 0.9)};
    // Weights 0.2675 and 1.6675.
    CountingRandom low({0.2675 / 1.935 - 1e-9});
    // The draw is scaled by the sum of the weights, so the border between the two pictures lies at
    // 0.2675 / 1.935, about 0.138; the draws sit just on either side of it. Addresses are compared
    // because the result refers into the vector passed in, which has to outlive it.
    EXPECT_EQ(&WebElementTargetPicker::pickNapImage(hinted, low), &hinted[0]);
    CountingRandom high({0.2675 / 1.935 + 1e-9});
    EXPECT_EQ(&WebElementTargetPicker::pickNapImage(hinted, high), &hinted[1]);
    // Without a hint a picture counts as 0.5 bright (0.6875) once another has one.
    const std::vector<WebElementRect> mixed = {el(0, 0, 10, 10, WebElementKind::image, 1.0),
                                               el(20, 0, 30, 10, WebElementKind::image)};
    // The weights are 2.0 and 0.6875, so draws above about 0.744 fall to the picture without a
    // hint.
    CountingRandom mid({2.0 / 2.6875 + 1e-9});
    EXPECT_EQ(&WebElementTargetPicker::pickNapImage(mixed, mid), &mixed[1]);
    const std::vector<WebElementRect> plain = {el(0, 0, 10, 10, WebElementKind::image),
                                               el(20, 0, 30, 10, WebElementKind::image),
                                               el(40, 0, 50, 10, WebElementKind::image)};
    // With three equal shares, 0.7 * 3 = 2.1 selects index 2.
    CountingRandom third({0.7});
    EXPECT_EQ(&WebElementTargetPicker::pickNapImage(plain, third), &plain[2]);
}

TEST(BuildImageNapPlan, PetLiesLowOnThePictureForTheDrawnNap) {
    auto f = blankPage();
    f.elements.push_back(el(300, 100, 600, 400, WebElementKind::image, 0.6));
    // 100 pt is under 1.5 * 104 = 156, so this picture is not a candidate and the first draw has
    // only one to choose from.
    f.elements.push_back(el(700, 100, 800, 400, WebElementKind::image));  // too narrow (1.5 bodies)
    // picture, variant (peek edge), hold.
    auto plan = run(buildImageNapPlan, f, {0.0, 0.9, 0.5});
    ASSERT_TRUE(plan);
    EXPECT_EQ(plan->variant, WebPlayVariant::imageNapPeekEdge);
    EXPECT_EQ(plan->targetRect, f.elements[0]);
    EXPECT_EQ(plan->perchFoot.x, 450);
    // The peek variant lies 0.85 of the way down the picture: 100 + 0.85 * 300 = 355. The other
    // bound, 389.6, keeps the foot a tenth of a body above the lower edge and does not apply here.
    EXPECT_NEAR(plan->perchFoot.y, 355, 1e-9);  // min(400 - 10.4, 100 + 255)
    // The last draw sets the hold: 0.5 gives 100 s, and the 0.0 used further down gives the
    // minimum of 20.
    EXPECT_NEAR(plan->holdSeconds, 100, 1e-6);
    plan = run(buildImageNapPlan, f, {0.0, 0.0, 0.0});
    EXPECT_EQ(plan->variant, WebPlayVariant::imageNapCozy);
    EXPECT_NEAR(plan->perchFoot.y, 100 + 0.62 * 300, 1e-9);
    EXPECT_EQ(plan->holdSeconds, 20);
    EXPECT_FALSE(run(buildImageNapPlan, blankPage()));
}

TEST(BuildWatchPlan, NeedsAMovingVideoOrAUserWhoStoppedTyping) {
    auto f = blankPage();
    f.elements.push_back(el(300, 100, 500, 250, WebElementKind::video));
    f.elements.push_back(el(300, 300, 700, 600, WebElementKind::video));  // the largest
    // 5 s without typing is too short and 12 is enough. This route is used because the page has no
    // screen capture permission and neither video is hinted as moving.
    f.secondsSinceTyping = 5;
    EXPECT_FALSE(run(buildWatchPlan, f));
    f.secondsSinceTyping = 12;
    auto plan = run(buildWatchPlan, f, {0.0, 1.0});
    ASSERT_TRUE(plan);
    EXPECT_EQ(plan->targetRect.top, 300);
    EXPECT_EQ(plan->holdSeconds, 36);
    // Room below: under the video, a little left of its centre, facing right.
    EXPECT_NEAR(plan->perchFoot.x, 500 - 0.16 * 400, 1e-9);
    // The seat needs about 33 pt below the video, and the viewport ends at 900, so 633 fits.
    EXPECT_NEAR(plan->perchFoot.y, 600 + 0.32 * kPs, 1e-9);
    EXPECT_FALSE(plan->facingLeft);
    // With screen capture only a video seen moving counts, typing or not.
    f.hasVisualSlicePermission = true;
    // The permission makes the motion hint mandatory: the 12 quiet seconds that were enough above
    // no longer count.
    EXPECT_FALSE(run(buildWatchPlan, f));
    f.elements[0].isAnimatingHint = true;
    f.secondsSinceTyping = 0;
    plan = run(buildWatchPlan, f);
    ASSERT_TRUE(plan);
    // The smaller video wins now because it is the only one hinted as moving; size matters only
    // among those that qualify.
    EXPECT_EQ(plan->targetRect.top, 100);
}

TEST(BuildWatchPlan, VideoFlushWithTheBottomNearTheLeftEdgeGetsTheRightSeatFacingLeft) {
    auto f = blankPage();
    f.secondsSinceTyping = 60;
    f.elements.push_back(el(50, 500, 450, 900, WebElementKind::video));
    auto plan = run(buildWatchPlan, f);
    ASSERT_TRUE(plan);
    // The video ends at the viewport's bottom, so no seat fits below it. On its left there are 50
    // pt, less than the 0.9 bodies (93.6) needed, which leaves the right side at 450 + 46.8.
    EXPECT_NEAR(plan->perchFoot.x, 450 + 0.45 * kPs, 1e-9);
    EXPECT_EQ(plan->perchFoot.y, 900);
    EXPECT_TRUE(plan->facingLeft);
    // Both videos are 400 by 400, so this checks that a tie keeps the earlier element.
    f.elements.push_back(el(600, 100, 1000, 500, WebElementKind::video));  // as large: the earlier wins
    plan = run(buildWatchPlan, f);
    EXPECT_EQ(plan->targetRect, f.elements[0]);
    f.elements.pop_back();
    // 100 pt on the left is just over 93.6, so the left seat is taken and the pet faces right,
    // towards the video.
    f.elements[0] = el(100, 500, 500, 900, WebElementKind::video);  // 0.9 bodies of room on the left
    plan = run(buildWatchPlan, f);
    EXPECT_NEAR(plan->perchFoot.x, 100 - 0.45 * kPs, 1e-9);
    EXPECT_FALSE(plan->facingLeft);
}

TEST(BuildPouncePlan, NeedsAHeldSelectionWideEnough) {
    auto f = blankPage();
    f.petFoot = {800, 700};
    f.selectionRect = el(600, 400, 700, 420, WebElementKind::textLine);
    // 0.3 s is too fresh a selection and 0.4 is long enough; nothing else changes between the two
    // runs.
    f.selectionStableSeconds = 0.3;
    EXPECT_FALSE(run(buildPouncePlan, f));
    f.selectionStableSeconds = 0.4;
    auto plan = run(buildPouncePlan, f);
    ASSERT_TRUE(plan);
    EXPECT_EQ(plan->variant, WebPlayVariant::pounceHitLoaf);
    // A hit lands at the middle of the selection on its lower edge. The pet comes from x 800,
    // hence facing left.
    EXPECT_EQ(plan->perchFoot.x, 650);
    EXPECT_EQ(plan->perchFoot.y, 420);
    EXPECT_TRUE(plan->facingLeft);
    EXPECT_EQ(plan->holdSeconds, 12);
    EXPECT_EQ(plan->stareSeconds, 0.75);
    // Only 20 pt wide, while 0.22 * 104 = 22.88 is needed.
    f.selectionRect = el(600, 400, 620, 420, WebElementKind::textLine);  // 22.88 needed
    EXPECT_FALSE(run(buildPouncePlan, f));
}

TEST(BuildPouncePlan, MissOvershootsToTheFarSideInsideTheViewport) {
    auto f = blankPage();
    f.selectionStableSeconds = 1;
    f.petFoot = {750, 500};
    f.selectionRect = el(600, 400, 700, 420, WebElementKind::textLine);  // centre 100 left of the pet
    auto plan = run(buildPouncePlan, f, {0.9});
    ASSERT_EQ(plan->variant, WebPlayVariant::pounceMissGroom);
    // The overshoot is 0.55 bodies past the selection's centre, on the side away from the pet: 650
    // - 57.2 = 592.8.
    EXPECT_NEAR(plan->perchFoot.x, 650 - 57.2, 1e-9);
    EXPECT_EQ(plan->holdSeconds, 4);
    f.petFoot = {100, 500};
    f.selectionRect = el(1100, 400, 1190, 420, WebElementKind::textLine);
    plan = run(buildPouncePlan, f, {0.9});
    // Unlimited, the overshoot would end at 1145 + 57.2 = 1202.2, outside the 1200 wide viewport.
    // The foot is held 0.45 bodies inside the edge, at 1153.2.
    EXPECT_NEAR(plan->perchFoot.x, 1200 - 0.45 * kPs, 1e-9);
    EXPECT_FALSE(plan->facingLeft);
}

// Builds one row of tabs, each 90 wide with 10 between them, so tab i starts at 100 + 100 * i. An
// active index outside the row, such as -1, leaves it without an active tab.
WebPageSnapshotFields tabRow(int count, int active, double petX) {
    auto f = blankPage();
    for (int i = 0; i < count; ++i) {
        f.elements.push_back(el(100 + 100 * i, 20, 190 + 100 * i, 50,
                                i == active ? WebElementKind::activeTab : WebElementKind::tab));
    }
    f.petFoot = {petX, 50};
    return f;
}

// Reduces the hops to their left edges, which identify the tabs: 300 stands for tab 2.
std::vector<double> lefts(const WebPlayPlan& plan) {
    std::vector<double> out;
    for (const auto& w : plan.hopWaypoints) out.push_back(w.left);
    return out;
}

TEST(BuildTabsPlan, HopsAtMostFiveTabsEndingOnTheActiveOne) {
    // Eight tabs, active index 6: from the left end tabs 2 to 6; from the right end 7, 6.
    auto plan = run(buildTabsPlan, tabRow(8, 6, 100));
    ASSERT_TRUE(plan);
    // Going from tab 0 to tab 6 would take seven stops. The cut is made at the start of the route,
    // so the active tab stays the last one.
    EXPECT_EQ(lefts(*plan), (std::vector<double>{300, 400, 500, 600, 700}));
    EXPECT_FALSE(plan->facingLeft);
    EXPECT_EQ(plan->targetRect.kind, WebElementKind::activeTab);
    EXPECT_EQ(plan->perchFoot.x, 745);
    EXPECT_EQ(plan->perchFoot.y, 50);
    EXPECT_EQ(plan->holdSeconds, 8);
    EXPECT_EQ(plan->stareSeconds, 0.6);
    plan = run(buildTabsPlan, tabRow(8, 6, 900));
    // The pet at x 900 is by the row's right end (890), so the route starts at tab 7 and needs
    // only one more hop.
    EXPECT_EQ(lefts(*plan), (std::vector<double>{800, 700}));
    EXPECT_TRUE(plan->facingLeft);
    // Nine tabs, active index 5, from the right: 8, 7, 6, 5.
    plan = run(buildTabsPlan, tabRow(9, 5, 1000));
    EXPECT_EQ(lefts(*plan), (std::vector<double>{900, 800, 700, 600}));
    // No active tab, from the right: the second to last, then the last, facing right.
    plan = run(buildTabsPlan, tabRow(5, -1, 900));
    EXPECT_EQ(lefts(*plan), (std::vector<double>{400, 500}));
    EXPECT_FALSE(plan->facingLeft);
    // Active first, from the left: [tab 1, tab 0].
    plan = run(buildTabsPlan, tabRow(5, 0, 0));
    // The last hop goes left, back to tab 0, yet the pet faces right: facing does not follow the
    // final hop.
    EXPECT_EQ(lefts(*plan), (std::vector<double>{200, 100}));
    EXPECT_FALSE(plan->facingLeft);
}

TEST(BuildTabsPlan, UsesTheLargestRowAndNeedsTwoTabsInIt) {
    EXPECT_FALSE(run(buildTabsPlan, tabRow(1, 0, 100)));
    auto f = blankPage();
    // Three tabs each more than 0.35 bodies lower than the one before.
    for (int i = 0; i < 3; ++i) f.elements.push_back(el(100 + 100 * i, 20 + 40 * i, 190 + 100 * i, 50 + 40 * i, WebElementKind::tab));
    // The tops are 40 pt apart and 0.35 * 104 is 36.4, so each tab forms a row of its own and none
    // has the two tabs needed.
    EXPECT_FALSE(run(buildTabsPlan, f));
    auto g = tabRow(3, 2, 100);
    // Put first in the list and furthest left, and active as well, yet 60 pt lower it is a row of
    // one. The row of three must win despite that.
    g.elements.insert(g.elements.begin(), el(50, 80, 120, 110, WebElementKind::activeTab));  // 60 lower
    const auto plan = run(buildTabsPlan, g);
    ASSERT_TRUE(plan);
    EXPECT_EQ(lefts(*plan), (std::vector<double>{100, 200, 300}));
    // Two rows of two: the one found first from the left wins.
    auto h = blankPage();
    h.petFoot = {0, 50};
    // Sorted by left edge the rows alternate: 100, 150, 200, 250. Both end up with two tabs, and
    // the upper row is met first through the tab at 100.
    for (double left : {100.0, 200.0}) h.elements.push_back(el(left, 20, left + 40, 50, WebElementKind::tab));
    for (double left : {150.0, 250.0}) h.elements.push_back(el(left, 100, left + 40, 130, WebElementKind::tab));
    const auto first = run(buildTabsPlan, h);
    ASSERT_TRUE(first);
    EXPECT_EQ(lefts(*first), (std::vector<double>{100, 200}));
}

TEST(BuildStartlePlan, RecentNearbyClickOnALinkOrEmptySpace) {
    auto f = blankPage();
    f.petFoot = {400, 500};
    f.lastClickPoint = WebGeoPoint{500, 450};
    // 1.3 s is too old and 1.2 still counts. The click itself is about 112 pt away, inside the
    // two-body radius of 208, so time is what refuses the first run.
    f.secondsSinceLastClick = 1.3;
    EXPECT_FALSE(run(startle, f));
    f.secondsSinceLastClick = 1.2;
    // 2.1 bodies away is just outside the default radius of 2.0, with the click now recent enough.
    f.lastClickPoint = WebGeoPoint{400 + 2.1 * kPs, 500};
    EXPECT_FALSE(run(startle, f));
    f.lastClickPoint = WebGeoPoint{300, 450};
    auto plan = run(startle, f, {0.9});
    ASSERT_TRUE(plan);
    // With no element under the click, a 48 by 24 rectangle centred on it stands in as the target
    // and is given the button kind.
    EXPECT_EQ(plan->targetRect, el(276, 438, 324, 462, WebElementKind::button));
    // The pet does not travel for a startle; it only turns towards the click.
    EXPECT_EQ(plan->perchFoot, f.petFoot);
    EXPECT_TRUE(plan->facingLeft);
    EXPECT_EQ(plan->variant, WebPlayVariant::startleGlanceBack);
    EXPECT_TRUE(plan->glanceAtUserAfter);
    EXPECT_EQ(plan->stareSeconds, 0);
    // A click within 12 pt of a link is on the link.
    f.elements.push_back(el(312, 420, 360, 440, WebElementKind::link));
    plan = run(startle, f, {0.0});
    EXPECT_EQ(plan->targetRect, f.elements[0]);
    EXPECT_FALSE(plan->glanceAtUserAfter);
}

TEST(BuildBlankWaitPlan, AtMostTwoContentElementsNotCountingTabsAndThumbs) {
    auto f = blankPage();
    f.elements.push_back(el(100, 100, 300, 120, WebElementKind::textLine));
    f.elements.push_back(el(100, 200, 300, 220, WebElementKind::textLine));
    // Five tabs, a scrollbar thumb and an off-screen line are added to the two visible lines.
    // Counting one of them would exceed the limit of two and lose the plan.
    for (int i = 0; i < 5; ++i) f.elements.push_back(el(100 + 100 * i, 20, 190 + 100 * i, 50, WebElementKind::tab));
    f.elements.push_back(el(1180, 100, 1195, 200, WebElementKind::scrollbarThumb));
    f.elements.push_back(el(-500, 100, -300, 120, WebElementKind::textLine));  // off screen
    const auto plan = run(blankWait, f);
    ASSERT_TRUE(plan);
    EXPECT_EQ(plan->perchFoot.x, 600);
    EXPECT_NEAR(plan->perchFoot.y, 0.62 * 900, 1e-9);
    // The target is an area made up around the viewport's middle, 0.8 bodies to the left of 600,
    // since a blank page offers no element to aim at.
    EXPECT_NEAR(plan->targetRect.left, 600 - 0.8 * kPs, 1e-9);
    EXPECT_EQ(plan->targetRect.kind, WebElementKind::paragraphGap);
    EXPECT_EQ(plan->stareSeconds, 0.5);
    EXPECT_TRUE(plan->glanceAtUserAfter);
    EXPECT_EQ(plan->holdSeconds, 18);
    // The third visible content element puts the page over the limit.
    f.elements.push_back(el(100, 300, 300, 320, WebElementKind::textLine));
    EXPECT_FALSE(run(blankWait, f));
}

TEST(BuildInputWatchPlan, SitsOnTheNearestFieldUnlessTheTypingWatchRuns) {
    auto f = blankPage();
    f.elements.push_back(el(200, 300, 500, 340, WebElementKind::inputBox));
    f.elements.push_back(el(200, 60, 500, 100, WebElementKind::inputBox));  // too high on the page
    auto plan = run(buildInputWatchPlan, f);
    ASSERT_TRUE(plan);
    // The foot goes on the middle of the field's top edge, not below it.
    EXPECT_EQ(plan->perchFoot, (WebGeoPoint{350, 300}));
    EXPECT_EQ(plan->holdSeconds, 16);
    // The shared draws ask for a glance, but this plan leaves it out.
    EXPECT_FALSE(plan->glanceAtUserAfter);
    f.bodyTypingWatchActive = true;
    EXPECT_FALSE(run(buildInputWatchPlan, f));
}

TEST(BuildCornerRubAndImageSniff, StandBesideThePicturesLowerCornerFacingIt) {
    auto f = blankPage();
    f.elements.push_back(el(400, 200, 600, 400, WebElementKind::image));
    auto rub = run(buildCornerRubPlan, f);
    ASSERT_TRUE(rub);
    // The rub stands closer to the corner than the sniff does, 0.24 bodies against 0.34, both
    // level with the picture's lower edge.
    EXPECT_NEAR(rub->perchFoot.x, 400 - 0.24 * kPs, 1e-9);
    EXPECT_EQ(rub->perchFoot.y, 400);
    EXPECT_FALSE(rub->facingLeft);
    auto sniff = run(buildImageSniffPlan, f);
    EXPECT_NEAR(sniff->perchFoot.x, 400 - 0.34 * kPs, 1e-9);
    // Near the viewport's left edge they take the right corner: 60 pt is past 0.55 bodies
    // (57.2) but short of 0.65 (67.6).
    f.elements[0] = el(60, 200, 260, 400, WebElementKind::image);
    rub = run(buildCornerRubPlan, f);
    EXPECT_FALSE(rub->facingLeft);
    sniff = run(buildImageSniffPlan, f);
    EXPECT_NEAR(sniff->perchFoot.x, 260 + 0.34 * kPs, 1e-9);
    EXPECT_TRUE(sniff->facingLeft);
    // One point narrower than 0.8 bodies, which is too small a picture to sniff.
    f.elements[0] = el(60, 200, 60 + 0.8 * kPs - 1, 400, WebElementKind::image);
    EXPECT_FALSE(run(buildImageSniffPlan, f));
}

TEST(BuildLinkTeasePlan, NearestToThePointerWithinOnePointFourBodiesElseNearestThePet) {
    auto f = blankPage();
    f.elements.push_back(el(200, 400, 300, 420, WebElementKind::link));   // centre (250, 410)
    f.elements.push_back(el(800, 700, 900, 720, WebElementKind::button));  // centre (850, 710)
    auto plan = run(buildLinkTeasePlan, f);
    ASSERT_TRUE(plan);
    // With no pointer known, distance to the pet decides: about 418 pt to the link's centre
    // against 755 to the button's.
    EXPECT_EQ(plan->targetRect, f.elements[0]);  // nearer the pet at (100, 800)
    EXPECT_NEAR(plan->perchFoot.x, 200 - 0.34 * kPs, 1e-9);
    EXPECT_EQ(plan->perchFoot.y, 420);
    // 1.3 bodies above the button's centre is inside the 1.4 limit, so the button wins although
    // the link is nearer the pet.
    f.cursorPoint = WebGeoPoint{850, 710 - 1.3 * kPs};
    plan = run(buildLinkTeasePlan, f);
    EXPECT_EQ(plan->targetRect, f.elements[1]);
    f.cursorPoint = WebGeoPoint{850, 710 - 1.5 * kPs};
    // At 1.5 bodies there is no plan at all. Nearness to the pet is used only when there is no
    // pointer, not when the pointer is too far away.
    EXPECT_FALSE(run(buildLinkTeasePlan, f));
}

TEST(BuildScrollTrackPlan, BesideTheFirstThumbKeptInsideTheViewport) {
    auto f = blankPage();
    EXPECT_FALSE(run(buildScrollTrackPlan, f));
    f.elements.push_back(el(1185, 0, 1198, 30, WebElementKind::scrollbarThumb));
    f.elements.push_back(el(1185, 500, 1198, 600, WebElementKind::scrollbarThumb));
    auto plan = run(buildScrollTrackPlan, f);
    ASSERT_TRUE(plan);
    // The first thumb in the list is taken even though the second is longer.
    EXPECT_EQ(plan->targetRect, f.elements[0]);
    EXPECT_NEAR(plan->perchFoot.x, 1185 - 0.45 * kPs, 1e-9);
    // The thumb ends at y 30, so a seat level with it would leave the pet partly above the
    // viewport; 0.8 * 104 = 83.2 is the highest foot position.
    EXPECT_NEAR(plan->perchFoot.y, 0.8 * kPs, 1e-9);  // level with the thumb but not above 0.8 bodies
    EXPECT_EQ(plan->holdSeconds, 10);
    f.elements[0] = el(1185, 860, 1198, 900, WebElementKind::scrollbarThumb);
    plan = run(buildScrollTrackPlan, f);
    // This thumb reaches the viewport's bottom at 900, and the foot stays 10 pt above that.
    EXPECT_EQ(plan->perchFoot.y, 890);
}

}  // namespace
}  // namespace nappaw
