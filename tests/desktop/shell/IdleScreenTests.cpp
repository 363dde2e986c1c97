// The panel's coordinator over the real world: the idle monitor's full-screen and mirroring
// checks read the screen the pet's panel is on, not the desktop's first screen.
#include <algorithm>
#include <memory>
#include <optional>
#include <vector>

#include "CoordinatorFixture.hpp"
#include "desktop/shell/PlaygroundWorldShellBridge.hpp"
#include "platform/ScreenProbes.hpp"
#include "world/WorldFixture.hpp"

namespace nappaw::test {
namespace {

// The desktop's two screens, one of them mirrored; no windows, no session signals.
class MirroredScreenProbes final : public ScreenProbes {
public:
    std::vector<DesktopScreen> screenList;
    std::vector<std::uint32_t> mirrored;

    std::vector<DesktopScreen> screens() override { return screenList; }
    std::optional<Rect> displayBounds(std::uint32_t id) override {
        for (const auto& s : screenList)
            if (s.displayID == id) return s.frame;
        return std::nullopt;
    }
    double topInset(const DesktopScreen&) override { return 0; }
    std::int32_t ownPID() const override { return 100; }
    std::optional<std::int32_t> frontmostPID() override { return std::nullopt; }
    std::optional<std::vector<ProbeWindow>> windowsFrontToBack() override { return std::vector<ProbeWindow>{}; }
    bool isDisplayMirrored(std::uint32_t id) override { return std::ranges::find(mirrored, id) != mirrored.end(); }
    Subscription observeSessionEvents(std::function<void(ScreenSessionEvent)>) override { return {}; }
};

class IdleScreenTest : public WorldTest {
protected:
    void SetUp() override {
        probes.screenList = {screenA(), screenB()};
        idleMonitor = std::make_unique<MacIdleMonitor>(MacIdleMonitor::Services{loop, systemIdle, &probes});
        build();
        bridge = std::make_unique<PlaygroundWorldShellBridge>(world);
        coordinator = PlaygroundCoordinator::make({.runLoop = loop,
                                                   .screens = screens,
                                                   .pointer = pointer,
                                                   .windows = windows,
                                                   .globalPointer = global,
                                                   .reduceMotion = reduceMotion,
                                                   .panelHost = panelHost,
                                                   .cursor = cursor,
                                                   .ownPID = 4242},
                                                  *bridge);
    }
    void TearDown() override {
        coordinator.reset();
        WorldTest::TearDown();
    }

    // The panel shown with the pointer on screen B, the second of the two.
    void showOnB() {
        pointer.moveTo({2200, 300});
        coordinator->showPanel();
        loop.runPending();
        ASSERT_EQ(coordinator->anchorDisplayID(), screenB().displayID);
    }

    MirroredScreenProbes probes;
    FakeScreenList screens{{screenA(), screenB()}};
    FakeWindowList windows;
    FakeGlobalPointerMonitor global;
    FakePanelHost panelHost;
    FakeCursor cursor;
    std::unique_ptr<PlaygroundWorldShellBridge> bridge;
    std::shared_ptr<PlaygroundCoordinator> coordinator;
};

TEST_F(IdleScreenTest, TheCheckReadsThePetsScreenOnceThePanelShows) {
    showOnB();
    if (HasFatalFailure()) return;
    // Mirrored beside the pet: it hides; mirrored on the other screen: it stays.
    probes.mirrored = {*screenB().displayID};
    idleMonitor->tick();
    EXPECT_TRUE(idleMonitor->isFullscreenOrSharing().value());
    probes.mirrored = {*screenA().displayID};
    idleMonitor->tick();
    EXPECT_FALSE(idleMonitor->isFullscreenOrSharing().value());
}

TEST_F(IdleScreenTest, TheCheckForgetsTheCoordinatorWhenItGoes) {
    showOnB();
    if (HasFatalFailure()) return;
    coordinator.reset();
    // Without the panel's owner the first screen is read again.
    probes.mirrored = {*screenA().displayID};
    idleMonitor->tick();
    EXPECT_TRUE(idleMonitor->isFullscreenOrSharing().value());
}

}  // namespace
}  // namespace nappaw::test
