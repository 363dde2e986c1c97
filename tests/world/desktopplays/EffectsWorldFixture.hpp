#pragma once
// A headless world with the desktop effects: interface stepping on, Accessibility and screen
// recording granted, a 1440 x 900 screen whose pixels the fake screen source serves, one host
// window (id 9) of another application, a row probe over a fake accessibility tree whose row
// the test can scroll, and the slice capture of the web play's desktop.
#include <functional>
#include <memory>
#include <vector>

#include "desktopplay/MacDirectCapabilities.hpp"
#include "desktopplay/MacDirectVisualEffectsState.hpp"
#include "desktopplay/MacSystemAudioMeter.hpp"
#include "desktopplay/scan/MacAXDesktopScanner.hpp"
#include "platform/fake/FakeAccessibilityPermission.hpp"
#include "platform/fake/FakeAccessibilityTree.hpp"
#include "platform/fake/FakeScreenProbes.hpp"
#include "platform/fake/FakeScreenSliceSource.hpp"
#include "platform/fake/FakeSystemAudioCapture.hpp"
#include "platform/fake/FakeWindowList.hpp"
#include "webplay/scan/MacScreenSliceCapturer.hpp"
#include "webplay/scan/MacWebElementScanner.hpp"
#include "world/desktopplays/UiStepping.hpp"
#include "world/WorldFixture.hpp"
#include "world/desktopplays/DirectPlayHub.hpp"

namespace nappaw::test {

class EffectsWorldTest : public WorldTest {
protected:
    using K = PlaygroundActivity::Kind;
    using Phase = UiStepping::Session::Phase;

    static constexpr std::uint32_t kHostID = 9;
    static constexpr std::int32_t kHostPID = 209;
    static constexpr double kDepressPt = 6;
    const Rect kHostRect{400, 300, 800, 500};

    void buildEffects();
    // A text row 300 pt wide at (x, footY) and a button 80 × 28 pt, each with depressPt 6.
    static MacUiHopStep rowStep(double x, double footY);
    static MacUiHopStep buttonStep(double x, double footY);
    // A session of the steps on the host window (not committed), the pet leaping to step 0.
    UiStepping::Session sessionOf(std::vector<MacUiHopStep> steps) const;
    // Commits the session and lets the prefetch of step 0 finish (no frame is stepped).
    void commitAndPrefetch(UiStepping::Session session);
    void settlePosted();
    void moveHost(double dx);
    // Steps the effects every 1/60 s, `frames` times.
    void stepEffects(int frames);
    MacDirectVisualEffectsState& effects() { return w().directPlayHubFamily().directVisualEffects(); }
    const std::optional<UiStepping::Session>& session() { return w().uiSteppingFamily().uiSteppingSession(); }

    FakeAccessibilityPermission permission{true, true};
    MacDirectCapabilities capabilities{&defaults, &permission, &loop};
    FakeSystemAudioCapture capture;
    MacSystemAudioMeter meter{capture, [this] { return loop.uptimeSeconds(); }};
    FakeWindowList windows;
    FakeScreenProbes probes;
    FakeAccessibilityTree tree;
    AccessibleElement hostApp;
    AccessibleElement row;  // the element every row probe reads
    std::shared_ptr<std::atomic<bool>> trusted = std::make_shared<std::atomic<bool>>(true);
    int probeRequests = 0;
    FakeScreenSliceSource slices{loop};
    std::unique_ptr<MacWebElementScanner> webScanner;
    std::unique_ptr<MacScreenSliceCapturer> capturer;
};

}  // namespace nappaw::test
