#pragma once
// A world with the web play's desktop attached (a fake accessibility tree and window list
// behind a real scanner, a fake screen behind a real slice capturer), the desktop-play
// switches on and permitted, the fake input source as the desktop's keys and wheel and the
// fake pointer as its buttons, in virtual time. The pet rests on the floor, free to play.
#include <memory>

#include "world/WorldFixture.hpp"
#include "desktopplay/MacDirectCapabilities.hpp"
#include "desktopplay/MacSystemAudioMeter.hpp"
#include "platform/fake/FakeAccessibilityPermission.hpp"
#include "platform/fake/FakeAccessibilityTree.hpp"
#include "platform/fake/FakeInputActivitySource.hpp"
#include "platform/fake/FakeScreenProbes.hpp"
#include "platform/fake/FakeScreenSliceSource.hpp"
#include "platform/fake/FakeSystemAudioCapture.hpp"
#include "platform/fake/FakeWindowList.hpp"
#include "webplay/scan/MacScreenSliceCapturer.hpp"
#include "webplay/scan/MacWebElementScanner.hpp"
#include "world/webplay/MacWebPlayRuntime.hpp"
#include "world/webplay/WebPlay.hpp"

namespace nappaw::test {

class WebPlayTriggerTest : public WorldTest {
protected:
    using Phase = MacWebPlayRuntime::Phase;

    void buildTrigger();
    MacWebPlayRuntime& rt() { return w().webPlayFamily().webPlayRuntime(); }
    // Where the pet's feet are (its centre lies 0.44 bodies above them).
    Point foot() const;
    // Every kind of play last played `secondsAgo` before now (and any play that long ago).
    void playedAll(double secondsAgo);
    // A page in front: a window of another application with a paragraph of text lines and
    // a focused text element whose selection lies at `selection` (none: no selection).
    void showPage(std::optional<Rect> selection = std::nullopt);
    AccessibleElement focusedText;

    static constexpr Point kPetCentre{600, 500};
    static constexpr std::int32_t kOwnPID = 4242;
    static constexpr std::int32_t kPagePID = 777;

    FakeSystemAudioCapture audioCapture;
    std::unique_ptr<MacSystemAudioMeter> meter;
    FakeAccessibilityPermission permission{true, true};
    std::unique_ptr<MacDirectCapabilities> capabilities;
    FakeAccessibilityTree tree;
    FakeWindowList windows;
    FakeScreenProbes probes;
    FakeInputActivitySource input{loop};
    FakeScreenSliceSource screen{loop};
    std::unique_ptr<MacScreenSliceCapturer> capturer;
    std::unique_ptr<MacWebElementScanner> scanner;
};

}  // namespace nappaw::test
