#pragma once
// A world with the web play's desktop attached (a fake accessibility tree and window list
// behind a real scanner, a fake screen behind a real slice capturer, the desktop-play
// switches) and the clips the web plays use, in virtual time. Plays are started the way the
// scan task starts them, with the pet already at its perch.
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "world/WorldFixture.hpp"
#include "desktopplay/MacDirectCapabilities.hpp"
#include "desktopplay/MacSystemAudioMeter.hpp"
#include "platform/fake/FakeAccessibilityPermission.hpp"
#include "platform/fake/FakeAccessibilityTree.hpp"
#include "platform/fake/FakeScreenSliceSource.hpp"
#include "platform/fake/FakeSystemAudioCapture.hpp"
#include "platform/fake/FakeWindowList.hpp"
#include "webplay/WebPlayKinds.hpp"
#include "webplay/scan/MacScreenSliceCapturer.hpp"
#include "webplay/scan/MacWebElementScanner.hpp"
#include "world/webplay/MacWebPlayRuntime.hpp"
#include "world/webplay/WebPlay.hpp"

namespace nappaw::test {

class WebPlayPhasesTest : public WorldTest {
protected:
    using Phase = MacWebPlayRuntime::Phase;

    // Every clip a web play may ask for (the eight web-play clips included) unless listed in
    // `withoutClips`; the world built and its desktop attached.
    void buildWebPlay();
    std::set<std::string> withoutClips;
    // Frame counts (30 fps) other than 30 for some of those clips.
    std::map<std::string, std::int64_t> clipFrames;

    MacWebPlayRuntime& rt() { return w().webPlayFamily().webPlayRuntime(); }
    // A plan of that kind and variant whose perch foot is under the pet: it arrives at once.
    WebPlayPlan planOf(WebPlayKind kind, WebPlayVariant variant) const;
    // The scan the plans are played on: a 900 × 600 window at (100, 80) of the playground,
    // number 31 of process 777, which the window list keeps in place.
    MacWebScanResult scan() const;
    // Starts the plan as the scan task does, under a fresh generation.
    void begin(const WebPlayPlan& plan);
    void begin(const WebPlayPlan& plan, const MacWebScanResult& scan);
    // Times the runtime's next phase change: advances in 10 ms steps until the phase is
    // `phase` (false after `seconds`).
    bool advanceUntilPhase(Phase phase, double seconds = 40);

    // A text selection at `bounds` (desktop points) in the focused element of the scanned
    // window's application, as a pounce waits on.
    void selectText(const Rect& bounds);

    // How often a web play clip plan started with that clip as a step.
    int clipPlays(const std::string& clip) const;
    // The steps (clip ids) of the clip plans the world started, in order.
    std::vector<std::vector<std::string>> playedPlans() const;

    static constexpr Point kPetCentre{500, 300};

    FakeSystemAudioCapture audioCapture;
    std::unique_ptr<MacSystemAudioMeter> meter;
    std::unique_ptr<MacDirectCapabilities> capabilities;
    FakeAccessibilityPermission permission{true, true};
    FakeAccessibilityTree tree;
    FakeWindowList windows;
    FakeScreenSliceSource screen{loop};
    std::unique_ptr<MacScreenSliceCapturer> capturer;
    std::unique_ptr<MacWebElementScanner> scanner;
};

}  // namespace nappaw::test
