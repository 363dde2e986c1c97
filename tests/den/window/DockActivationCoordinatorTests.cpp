/*
 * Drives the Dock activation coordinator with window opens, closes and Dock clicks, and reads the
 * outcome from recording fakes. Opening acts on the policy, the icon and the activation at once,
 * while the tile redisplay and the switch back to accessory wait on the manual run loop. The tests
 * therefore look at the state both before and after runPending(), and that order is what they are
 * about. The reopen tests fill the fake window list by hand, because registered ids and actual
 * windows are separate inputs to the coordinator.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "den/MacDockActivationCoordinator.hpp"
#include "platform/fake/FakeAppPresence.hpp"
#include "platform/fake/ManualRunLoop.hpp"

namespace nappaw {
namespace {

using Coordinator = MacDockActivationCoordinator;
using Policy = AppActivationPolicy;

// The coordinator comes last because it refers to the members above it. The icon callback captures
// this, so a rig has to stay where it was built.
struct DockRig {
    ManualRunLoop loop;
    FakeAppPresence app;
    FakeAppWindowList windows;
    std::vector<bool> iconApplications;  // the force flag of each
    Coordinator coordinator{{.runLoop = loop,
                             .app = app,
                             .windows = windows,
                             .applyDockIcon = [this](bool force) { iconApplications.push_back(force); }}};
};

TEST(DockActivationCoordinator, FirstOpenTurnsRegularForcesTheIconAndRedisplaysTheTileLater) {
    DockRig rig;
    rig.coordinator.windowDidOpen(Coordinator::kDenWindowID);
    EXPECT_EQ(rig.app.policy, Policy::regular);
    EXPECT_EQ(rig.iconApplications, std::vector<bool>{true});
    EXPECT_EQ(rig.app.activations, 1);
    EXPECT_EQ(rig.app.tileRedisplays, 0);
    rig.loop.runPending();
    EXPECT_EQ(rig.app.tileRedisplays, 1);

    // A second window: the policy is already regular, so it is left alone and the icon not forced.
    rig.coordinator.windowDidOpen(Coordinator::kAboutWindowID);
    // The count is still one, which shows that the second open made no policy call at all, not
    // merely one with the same value.
    EXPECT_EQ(rig.app.policyChanges.size(), 1U);
    EXPECT_EQ(rig.iconApplications, (std::vector<bool>{true, false}));
    rig.coordinator.windowDidClose(Coordinator::kAboutWindowID);
    rig.loop.runPending();
    EXPECT_EQ(rig.app.policy, Policy::regular) << "the den is still open";
}

TEST(DockActivationCoordinator, LastCloseTurnsAccessoryOnALaterTurnOnly) {
    DockRig rig;
    rig.coordinator.windowDidOpen(Coordinator::kDenWindowID);
    rig.coordinator.windowDidClose(Coordinator::kDenWindowID);
    // Nothing has changed right after the close. The check runs later, which leaves room for
    // another window to open in the same turn.
    EXPECT_EQ(rig.app.policy, Policy::regular);
    rig.loop.runPending();
    EXPECT_EQ(rig.app.policy, Policy::accessory);
}

struct SameTurnCase {
    const char* name;
    const char* closed;
    const char* opened;
};

class DockSameTurnTest : public ::testing::TestWithParam<SameTurnCase> {};

// The close queues its check and the open follows before the loop runs. The check has to look at
// the windows open at that later moment, or the icon would vanish and come back.
TEST_P(DockSameTurnTest, CloseAndOpenInOneTurnKeepsTheIcon) {
    DockRig rig;
    rig.coordinator.windowDidOpen(GetParam().closed);
    rig.loop.runPending();
    rig.coordinator.windowDidClose(GetParam().closed);
    rig.coordinator.windowDidOpen(GetParam().opened);
    rig.loop.runPending();
    EXPECT_EQ(rig.app.policy, Policy::regular) << GetParam().name;
    EXPECT_EQ(rig.app.policyChanges.back(), Policy::regular) << GetParam().name;
    EXPECT_FALSE(rig.coordinator.openWindowIDs().empty());
}

// In the replaced case mac.stretch closes and mac.den.main opens, so at the check one id is
// registered, though not the one that was closed.
INSTANTIATE_TEST_SUITE_P(Den, DockSameTurnTest,
                         ::testing::Values(SameTurnCase{"reopened", "mac.den.main", "mac.den.main"},
                                           SameTurnCase{"replaced", "mac.stretch", "mac.den.main"}));

// Ids behave as a set and are not counted: two opens followed by one close leave nothing open, and
// the policy drops to accessory.
TEST(DockActivationCoordinator, ATwiceRegisteredIdClosesOnce) {
    DockRig rig;
    rig.coordinator.windowDidOpen(Coordinator::kStretchWindowID);
    rig.coordinator.windowDidOpen(Coordinator::kStretchWindowID);
    rig.coordinator.windowDidClose(Coordinator::kStretchWindowID);
    EXPECT_TRUE(rig.coordinator.openWindowIDs().empty());
    rig.loop.runPending();
    EXPECT_EQ(rig.app.policy, Policy::accessory);
}

TEST(DockActivationCoordinator, APolicyChangedBehindItsBackIsSetAgain) {
    DockRig rig;
    rig.coordinator.windowDidOpen(Coordinator::kDenWindowID);
    // Writes the fake's policy directly, without the coordinator. The next open must compare with
    // the app's present policy and not with a remembered one, and it forces the icon again because
    // the policy really changes.
    rig.app.policy = Policy::accessory;
    rig.coordinator.windowDidOpen(Coordinator::kAboutWindowID);
    EXPECT_EQ(rig.app.policy, Policy::regular);
    EXPECT_EQ(rig.iconApplications.back(), true);
}

TEST(DockActivationCoordinator, ReopenFrontsTheFirstOrdinaryVisibleOrMiniaturizedWindow) {
    DockRig rig;
    auto panel = std::make_shared<FakeAppWindow>();
    panel->panel = true;
    auto hidden = std::make_shared<FakeAppWindow>();
    hidden->visible = false;
    auto helper = std::make_shared<FakeAppWindow>();
    helper->mainCapable = false;
    auto den = std::make_shared<FakeAppWindow>();
    den->visible = false;
    den->miniaturized = true;
    auto later = std::make_shared<FakeAppWindow>();
    // The order matters. The panel, the window that is neither visible nor miniaturized, and the
    // one that cannot become main are passed over; den qualifies by being miniaturized, and later
    // would qualify too but comes after it.
    rig.windows.windows = {panel, hidden, helper, den, later};
    int reopenActions = 0;
    rig.coordinator.setOnDockReopen([&] { ++reopenActions; });

    EXPECT_TRUE(rig.coordinator.handleDockReopen());
    EXPECT_EQ(den->deminiaturizations, 1);
    EXPECT_EQ(den->frontings, 1);
    EXPECT_EQ(later->frontings, 0);
    EXPECT_EQ(panel->frontings + hidden->frontings + helper->frontings, 0);
    EXPECT_EQ(reopenActions, 0);
    EXPECT_EQ(rig.app.activations, 1);
}

TEST(DockActivationCoordinator, ReopenWithOnlyPanelsRunsTheReopenActionElseReportsNothing) {
    DockRig rig;
    auto panel = std::make_shared<FakeAppWindow>();
    panel->panel = true;
    rig.windows.windows = {panel};
    // False tells the caller that nothing was fronted and no action was set. With an action set,
    // the same window list gives true.
    EXPECT_FALSE(rig.coordinator.handleDockReopen());
    int reopenActions = 0;
    rig.coordinator.setOnDockReopen([&] { ++reopenActions; });
    EXPECT_TRUE(rig.coordinator.handleDockReopen());
    EXPECT_EQ(reopenActions, 1);
}

TEST(DockActivationCoordinator, TheProgramsReopenOpensTheDenWhenNothingCouldBeFronted) {
    DockRig rig;
    int denOpens = 0;
    const auto openDen = [&] { ++denOpens; };
    rig.coordinator.reopen(openDen);
    EXPECT_EQ(denOpens, 1) << "no window registered";

    rig.coordinator.windowDidOpen(Coordinator::kStretchWindowID);
    auto stretch = std::make_shared<FakeAppWindow>();
    rig.windows.windows = {stretch};
    // The stretch window can be fronted, so the count stays at 1 and the fallback is not called.
    rig.coordinator.reopen(openDen);
    EXPECT_EQ(denOpens, 1);
    EXPECT_EQ(stretch->frontings, 1);

    stretch->visible = false;  // registered but gone from the screen, no reopen action
    rig.coordinator.reopen(openDen);
    EXPECT_EQ(denOpens, 2);
}

TEST(DockActivationCoordinator, DeferredStepsOutlivingTheCoordinatorDoNothing) {
    ManualRunLoop loop;
    FakeAppPresence app;
    FakeAppWindowList windows;
    {
        // The inner scope destroys the coordinator while its redisplay and its policy check are
        // still queued, and the loop and the fakes live on. Running the queue must not touch the
        // destroyed object, so the policy stays at the regular that the open had set.
        Coordinator coordinator({.runLoop = loop, .app = app, .windows = windows, .applyDockIcon = {}});
        coordinator.windowDidOpen(Coordinator::kDenWindowID);
        coordinator.windowDidClose(Coordinator::kDenWindowID);
    }
    loop.runPending();
    EXPECT_EQ(app.tileRedisplays, 0);
    EXPECT_EQ(app.policy, Policy::regular);
}

}  // namespace
}  // namespace nappaw
