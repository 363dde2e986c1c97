/*
 * Covers how a change of posture becomes a list of clips, and what happens to such a clip when it
 * is interrupted. Hubs map to coarser postures, the router searches graph edges for a chain of
 * transitions, and the reversal decision picks between running back, running on and cutting.
 * Routes depend on the set of available clips, the pending review switch and the motion setting,
 * so the router tests vary these one after another. Edge lists are compared as text to make both
 * order and mirroring visible.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "motion/PetBasePosture.hpp"
#include "motion/PostureReversalDecision.hpp"
#include "motion/PostureTransitionRouter.hpp"

using namespace nappaw;
namespace Router = PostureTransitionRouter;
using H = MotionHub;
using R = PostureReversalDecision;

namespace {

// "clip" or "clip~" for a mirrored edge.
std::vector<std::string> names(const std::vector<MotionGraphEdge>& edges) {
    std::vector<std::string> out;
    // The mark is part of the expected text, so a route with the right clips but wrong mirroring
    // fails too.
    for (const auto& e : edges) out.push_back(e.clipID + (e.mirrorHorizontal ? "~" : ""));
    return out;
}

}  // namespace

TEST(PostureMapping, HubsAndPosturesMapBothWays) {
    // Several hubs share one posture, so going from hub to posture and back can lose detail:
    // crouch becomes stand, and stand becomes standL or standR.
    EXPECT_EQ(basePosture(H::crouch), PetBasePosture::stand);
    EXPECT_EQ(basePosture(H::standL), PetBasePosture::stand);
    EXPECT_EQ(basePosture(H::hang), PetBasePosture::held);
    EXPECT_EQ(basePosture(H::fallAir), PetBasePosture::airborne);
    // Facing picks the side for a standing posture; for held it makes no difference here.
    EXPECT_EQ(motionHubForPosture(PetBasePosture::stand, true), H::standL);
    EXPECT_EQ(motionHubForPosture(PetBasePosture::stand, false), H::standR);
    EXPECT_EQ(motionHubForPosture(PetBasePosture::held, true), H::hang);
    for (PetBasePosture p : kAllPetBasePostures) EXPECT_EQ(petBasePostureFromRawValue(rawValue(p)), p);
    EXPECT_EQ(petBasePostureFromRawValue("Sit"), std::nullopt);
    EXPECT_EQ(postureTransitionActionFromRawValue("loafToSit"), PostureTransitionAction::loafToSit);
    EXPECT_EQ(postureTransitionActionFromRawValue("wakeUp"), std::nullopt);
}

TEST(PostureMapping, ActionsTable) {
    using P = PetBasePosture;
    using A = PostureTransitionAction;
    struct Case {
        P from, to;
        std::vector<A> expected;
    };
    // Leaving loaf or curl for stand goes through sit and therefore takes two actions. An empty
    // list stands both for nothing to do, as in sit to sit, and for pairs without an action, such
    // as sit to loaf.
    const Case cases[] = {
        {P::sit, P::stand, {A::standUp}},         {P::sit, P::loaf, {}},
        {P::stand, P::sit, {A::sitDown}},         {P::loaf, P::stand, {A::loafToSit, A::standUp}},
        {P::loaf, P::sit, {A::loafToSit}},        {P::curl, P::stand, {A::wake, A::standUp}},
        {P::curl, P::sit, {A::wake}},             {P::held, P::sit, {}},
        {P::airborne, P::sit, {}},                {P::sit, P::sit, {}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Router::actions(c.from, c.to, ActionSuppression::none), c.expected)
            << rawValue(c.from) << "→" << rawValue(c.to);
        // Suppression empties the list for each pair, including those that have actions.
        EXPECT_TRUE(Router::actions(c.from, c.to, ActionSuppression::suppressed).empty());
    }
}

TEST(PostureRouter, RoutesOverTheDefaultEdges) {
    V5PendingReviewSwitch pendingReview;
    const auto& edges = Router::defaultEdges();
    // An assertion that ends the test at once, because the routes below mean little over a
    // different edge list.
    ASSERT_EQ(edges.size(), 18u);
    // Standing up to the left uses the mirrored right-hand clip, which saves a separate turn
    // afterwards.
    EXPECT_EQ(names(Router::route(H::loaf, H::standL, nullptr, pendingReview, RouteMotion::full, edges)),
              (std::vector<std::string>{"tr.loafToSit", "tr.sitToStandR~"}));
    EXPECT_EQ(names(Router::route(H::curl, H::crouch, nullptr, pendingReview, RouteMotion::full, edges)),
              (std::vector<std::string>{"tr.curlToSit", "tr.sitToCrouch"}));
    EXPECT_EQ(names(Router::route(H::standR, H::standL, nullptr, pendingReview, RouteMotion::full, edges)),
              (std::vector<std::string>{"tr.turnR2L"}));
    // The one way out of hang that this test uses belongs to a clip under review, so there is no
    // route while the switch is off.
    EXPECT_TRUE(Router::route(H::hang, H::sit, nullptr, pendingReview, RouteMotion::full, edges).empty());
    EXPECT_TRUE(Router::route(H::sit, H::loaf, nullptr, pendingReview, RouteMotion::reduced, edges).empty());
    // A null set means no restriction, while an empty set means that no clip can be used. Mixing
    // the two up would remove every route.
    const ClipIDSet empty;
    EXPECT_TRUE(Router::route(H::sit, H::loaf, &empty, pendingReview, RouteMotion::full, edges).empty());
    // Unlike route, path tells two cases apart: an empty list means the hub is already reached,
    // and no value means it cannot be reached.
    EXPECT_EQ(Router::path(H::sit, H::sit, nullptr, pendingReview), std::vector<MotionGraphEdge>{});
    EXPECT_EQ(Router::path(H::crouch, H::sit, nullptr, pendingReview), std::nullopt);
    // Switched on, the clips under review join the routes.
    pendingReview.setPendingReviewClipsEnabled(true);
    // The edge list is the same one as before, so the switch takes effect during the search and
    // not when the list is obtained.
    EXPECT_EQ(names(Router::route(H::hang, H::sit, nullptr, pendingReview, RouteMotion::full, edges)),
              (std::vector<std::string>{"hang.climb"}));
}

TEST(PostureRouter, CrouchAndStandRoutes) {
    const V5PendingReviewSwitch pendingReview;
    const ClipIDSet withSitToCrouch = {"tr.sitToCrouch", "tr.sitToStandR", "tr.turnR2L", "tr.standRToCrouch"};
    // The first flag is the facing at the start and the second the facing wanted. Both are left
    // here, so one mirrored clip is enough.
    EXPECT_EQ(names(Router::crouchRoute(H::sit, true, true, &withSitToCrouch, pendingReview, RouteMotion::full)),
              (std::vector<std::string>{"tr.sitToCrouch~"}));
    // Left to right needs a turn, and the turn is made standing: up on the left side, the turn
    // clip mirrored to go from left to right, then down on the right.
    EXPECT_EQ(names(Router::crouchRoute(H::sit, true, false, nullptr, pendingReview, RouteMotion::full)),
              (std::vector<std::string>{"tr.sitToStandR~", "tr.turnR2L~", "tr.standRToCrouch"}));
    // Without the dedicated left-side crouch the mirrored right-side clip serves.
    const ClipIDSet noStandLCrouch = {"tr.turnR2L", "tr.standRToCrouch"};
    EXPECT_EQ(names(Router::crouchRoute(H::standR, false, true, &noStandLCrouch, pendingReview, RouteMotion::full)),
              (std::vector<std::string>{"tr.turnR2L", "tr.standRToCrouch~"}));
    // With no restriction the dedicated left crouch is preferred to the mirrored right one.
    EXPECT_EQ(names(Router::crouchRoute(H::standR, false, true, nullptr, pendingReview, RouteMotion::full)),
              (std::vector<std::string>{"tr.turnR2L", "tr.standLToCrouch"}));
    // Neither helper plans a way out of crouch or hang; callers get an empty list and must not
    // read it as having arrived.
    for (H start : {H::crouch, H::hang}) {
        EXPECT_TRUE(Router::crouchRoute(start, false, true, nullptr, pendingReview, RouteMotion::full).empty());
        EXPECT_TRUE(Router::standRoute(start, false, true, nullptr, pendingReview, RouteMotion::full).empty());
    }
    // The cat rises on the side it faces and turns afterwards, so this route has a turn that the
    // plain search from loaf to standL avoids.
    EXPECT_EQ(names(Router::standRoute(H::curl, false, true, nullptr, pendingReview, RouteMotion::full)),
              (std::vector<std::string>{"tr.curlToSit", "tr.sitToStandR", "tr.turnR2L"}));
    EXPECT_TRUE(Router::standRoute(H::sit, false, true, nullptr, pendingReview, RouteMotion::reduced).empty());
}

TEST(PostureRouter, SmallHelpers) {
    EXPECT_TRUE(Router::isContiguous({}));
    // The result is dereferenced unchecked, so both clips must exist in the default edges with
    // exactly these hubs.
    const auto a = *Router::findEdge("tr.sitToStandR", H::sit, H::standR);
    const auto b = *Router::findEdge("tr.turnR2L", H::standR, H::standL);
    EXPECT_TRUE(Router::isContiguous({a, b}));
    // The second edge must start where the first ends: this order would go from standL to an edge
    // that starts in sit.
    EXPECT_FALSE(Router::isContiguous({b, a}));
    // The clip exists, but it starts in standR; clip and hubs have to match together.
    EXPECT_EQ(Router::findEdge("tr.turnR2L", H::sit, H::standL), std::nullopt);
    // Two missing hubs do not count as the same, although comparing the optionals directly would
    // say so.
    EXPECT_FALSE(Router::sameHub(std::nullopt, std::nullopt));
    EXPECT_TRUE(Router::sameHub(H::sit, H::sit));
    EXPECT_TRUE(Router::startsAtFirstFrame("tr.sitToCrouch", true));
    EXPECT_FALSE(Router::startsAtFirstFrame("tr.sitToCrouch", false));
    // A hundredth past a frame counts as being on it. From 12.5 the next whole frame is 13 with
    // 0.5 to go; dividing by 0.2 would give 2.5, but the wait is held at 1.0. A last argument of 0
    // still leaves 0.01.
    EXPECT_EQ(Router::settleFrame(12.01, 1, 1), (Router::SettlePoint{12, 0}));
    EXPECT_EQ(Router::settleFrame(12.5, 1, 1), (Router::SettlePoint{13, 0.5}));
    EXPECT_EQ(Router::settleFrame(12.5, 0.2, 1), (Router::SettlePoint{13, 1.0}));
    EXPECT_EQ(Router::settleFrame(12.5, 1, 0), (Router::SettlePoint{13, 0.01}));
}

TEST(PostureReversal, DecisionTable) {
    const SeamlessClipTiming timing(101, 30, 0, 100, {});
    struct Case {
        double frame;
        bool canReverse;
        ReversalUrgency urgency;
        R expected;
    };
    // Going back is favoured beyond the midpoint: at frame 62 the origin is 62 frames away and the
    // end 38, yet it reverses, while 70 runs on to 100. One frame from either end a cut is enough.
    // A clip that cannot reverse finishes forward, and a frame that is not a number leads to a
    // cut.
    const Case cases[] = {
        {50, true, ReversalUrgency::seamless, R::reverseToOrigin(0, 2.3)},
        {62, true, ReversalUrgency::seamless, R::reverseToOrigin(0, 2.3)},
        {70, true, ReversalUrgency::seamless, R::finishForward(100, 2.3)},
        {50, false, ReversalUrgency::seamless, R::finishForward(100, 2.3)},
        {99, true, ReversalUrgency::seamless, R::immediate()},
        {1, true, ReversalUrgency::seamless, R::immediate()},
        {50, true, ReversalUrgency::immediate, R::immediate()},
        {NAN, true, ReversalUrgency::seamless, R::immediate()},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(SeamlessMotionDirector::decideReversal(timing, c.canReverse, c.urgency, c.frame), c.expected)
            << c.frame;
    }
}
