#pragma once
// The interface-stepping world (1440 x 900, the pet on the floor, stepping and Accessibility
// on) with the desktop-icon play switched on: icon scans wait until the test answers them,
// the window list also feeds the window-top queries, and a haptic player records its taps.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "UiSteppingFixture.hpp"
#include "desktopplay/MacDirectVisualEffectsState.hpp"
#include "platform/fake/FakeTrackpadHaptics.hpp"
#include "world/MacHapticPlayer.hpp"
#include "world/desktopplays/IconPush.hpp"
#include "world/desktopplays/DirectPlayHub.hpp"

namespace nappaw::test {

class IconPushTest : public UiSteppingTest {
protected:
    using IPhase = IconPush::Phase;

    struct PendingIcons {
        std::vector<Rect> occluders;
        std::function<void(std::vector<MacDirectDesktopIcon>)> done;
    };

    void buildIcons(double petX = 700);
    // The idle picker's start: the hub's iconPush family.
    bool start() {
        DirectPlayFamily* family = w().directPlayHubFamily().directPlayFamilies().get(DirectPlayFamilyKind::iconPush);
        return family && family->start(loop.uptimeSeconds(), std::nullopt);
    }
    // A 64 pt icon centred at cx whose landing (4 pt under its top) is `riseBodies` above the floor.
    Rect iconRect(double cx, double riseBodies);
    // Answers the i-th icon scan with icons of these playground rectangles.
    void deliverIcons(std::size_t i, const std::vector<Rect>& rects);
    // Starts and answers a scan: true when a climb started.
    bool climbOver(const std::vector<Rect>& rects);
    const IconPush::Session* climb() { return w().iconPushFamily().iconPushSession(); }
    std::optional<MacDirectIconStepShadowEffect> shadow() { return w().directPlayHubFamily().directVisualEffects().iconStepShadow().value(); }
    // Runs the motion loop until the climb leaves `phase` (or ends).
    bool runWhileClimbPhase(IPhase phase, double seconds = 10) {
        return runUntil([&] { return !climb() || climb()->phase != phase; }, seconds);
    }
    bool runUntilClimbPhase(IPhase phase, double seconds = 10) {
        return runUntil([&] { return !climb() || climb()->phase == phase; }, seconds);
    }
    double floorFeet() { return w().floorY() + 0.44 * body(); }
    // Diagnostic lines written since the world was built, and how many begin with `prefix`.
    int lineCount(const std::string& prefix) const;
    bool lineSeen(const std::string& prefix) const { return lineCount(prefix) > 0; }
    void TearDown() override;

    std::vector<std::string> lines;

    std::vector<PendingIcons> iconScans;
    FakeTrackpadHaptics haptics{&loop};
    std::unique_ptr<MacHapticPlayer> player;
};

}  // namespace nappaw::test
