#pragma once
// A headless world with the web play's desktop attached: a fake accessibility tree (its
// focus decides "secure input"), a scanner over it, a slice capturer over fake screen
// slices, and made-up plans and scans in playground points.
#include <string>

#include "world/locomotion/GroundFixture.hpp"
#include "platform/fake/FakeAccessibilityPermission.hpp"
#include "platform/fake/FakeAccessibilityTree.hpp"
#include "platform/fake/FakeScreenSliceSource.hpp"
#include "platform/fake/FakeWindowList.hpp"
#include "webplay/MacWebPlayOverlayState.hpp"
#include "webplay/WebPlayKinds.hpp"
#include "webplay/WebPlaySessionGuard.hpp"
#include "webplay/scan/MacScreenSliceCapturer.hpp"
#include "webplay/scan/MacWebElementScanner.hpp"
#include "world/webplay/MacWebPlayRuntime.hpp"
#include "world/webplay/WebPlay.hpp"

namespace nappaw::test {

class WebPlayWorldTest : public GroundTest {
protected:
    using K = PlaygroundActivity::Kind;
    using Phase = MacWebPlayRuntime::Phase;

    // Builds the world with the clips added so far and (unless told not to) attaches the web
    // play's desktop. Without it no probe runs: a play is judged by its phases alone.
    void buildWeb(bool attachDesktop = true);
    MacWebPlayRuntime& runtime() { return w().webPlayFamily().webPlayRuntime(); }
    MacWebPlayOverlayState& overlay() { return w().webPlayFamily().webPlayOverlayState(); }

    // A plan aimed at a word at (x, y) on a line 20 points high, the pet's feet on its top.
    static WebPlayPlan planAt(WebPlayKind kind, WebPlayVariant variant, double x, double y, bool facingLeft = false);
    // The scan a plan was built from (one window, no elements).
    static MacWebScanResult scanOf(const WebPlayPlan& plan);
    // Begins a play as a finished scan does: under the runtime's current generation.
    void begin(const WebPlayPlan& plan);
    // Puts the pet's centre where its feet stand on the plan's perch.
    void standOnPerch(const WebPlayPlan& plan);
    // A clip playing on the stage, shown; started at `priority` (none: the plan's own).
    void playAClip(const std::string& clipID, std::optional<SeamlessInterruptPriority> priority = std::nullopt);
    // Steps the word effects every 1/60 s for `seconds`.
    void stepEffectsFor(double seconds);

    FakeAccessibilityTree tree;
    FakeWindowList windows;
    FakeAccessibilityPermission permission{true};
    std::unique_ptr<MacWebElementScanner> scanner;
    FakeScreenSliceSource slices{loop};
    std::unique_ptr<MacScreenSliceCapturer> capturer;
};

}  // namespace nappaw::test
