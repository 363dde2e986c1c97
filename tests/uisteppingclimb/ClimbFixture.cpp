/*
 * Sets up a stepping world for climb tests, with window tracking and typing as options. Desktop
 * icon scans are not answered but queued, so a test decides when, and with which icons, a result
 * arrives. Keys are fed as samples in virtual time until a window scan is asked for.
 */
#include "ClimbFixture.hpp"

#include "clips/Diz77TypingManifest.hpp"

namespace nappaw::test {

namespace {

Diz77ClipInfo climbTypingClip(const std::string& id) {
    Diz77ClipInfo clip;
    clip.id = id;
    clip.frames = 60;
    clip.fps = 30;
    return clip;
}

}  // namespace

void ClimbTest::buildClimb(double petX, bool withTracker, bool withTyping) {
    if (withTyping) {
        Diz77TypingManifest typing;
        for (const char* id : {"k1", "k2", "k3", "k4", "k5"}) typing.clipsByID[id] = climbTypingClip(id);
        typing.segmentsByClipID["k1"]["restKeys"] = {0, 10, false, 0, 10};
        typing.segmentsByClipID["k1"]["strikeRight"] = {10, 20, false, 10, 20};
        typing.segmentsByClipID["k1"]["strikeLeft"] = {20, 30, false, 20, 30};
        typing.segmentsByClipID["k2"]["pawsOn"] = {0, 12, false, 0, 12};
        typing.segmentsByClipID["k2"]["retract"] = {12, 24, false, 12, 24};
        typing.segmentsByClipID["k4"]["toMouse"] = {0, 10, false, 0, 10};
        typing.segmentsByClipID["k4"]["toKeys"] = {10, 20, false, 10, 20};
        typing.segmentsByClipID["k5"]["scrub"] = {0, 40, false, 0, 40};
        typing.scrubCenterByClipID["k5"] = 20;
        manifest.typingManifest = typing;
    }
    // The manifest must be filled before this builds the world; the calls after it need the world
    // to exist.
    buildStepping(petX);
    if (withTracker) w().attachWindowList(windows, {}, probes.pid);
    w().setDesktopIconsScan([this](PlaygroundQuartzSpace, std::vector<Rect> occluding,
                                   std::function<void(std::vector<MacDirectDesktopIcon>)> done) {
        // Keeps the covering rectangles for the test to inspect, and the callback for
        // deliverIcons().
        iconScans.push_back({std::move(occluding), std::move(done)});
    });
    if (withTyping) {
        capabilities.setTypingCompanionEnabled(true);
        w().attachTypingInput(input);
        w().directTypingMonitor().start(0.25);
        loop.runPending();
    }
}

void ClimbTest::deliverIcons(std::size_t i, std::vector<MacDirectDesktopIcon> icons) {
    ASSERT_LT(i, iconScans.size());
    // Taken out of the list before the call, because the callback may start another scan, and the
    // growing list would move its entries while one of them runs. A failed assertion here leaves
    // this helper, not the test that called it.
    auto done = std::move(iconScans[i].done);
    ASSERT_TRUE(done);
    done(std::move(icons));
}

MacDirectWindowUiScan ClimbTest::rowsAt(double x, const std::vector<double>& tops) {
    MacDirectWindowUiScan scan;
    for (const double top : tops) {
        // The row is centred on x: for x = 500 it runs from 350 to 650. Both coordinate spaces get
        // the same rectangle, so tests need no conversion.
        const Rect r(x - 150, top, 300, 20);
        scan.surfaces.push_back({.kind = "textLine", .quartzRect = r, .playgroundRect = r});
    }
    return scan;
}

bool ClimbTest::typeUntilClimbScan(int maxKeys) {
    // Samples handed to the poll directly (the hub's monitor switching aside).
    w().directTypingMonitor().stop();
    // Stops at the first scan. If one is already waiting, no key is sent and the answer is true,
    // so a test looking for a second scan must clear the list first.
    for (int i = 0; i < maxKeys && scans.empty(); ++i) {
        loop.advance(0.3);
        MacTypingInputSnapshot sample;
        // Rises across calls, so every sample counts as a new key.
        sample.lastKeyInputTick = ++keyTick;
        sample.mouseEventCount = w().directTypingMonitor().mouseEventCount();
        w().typingWakeRoll(sample);
    }
    return !scans.empty();
}

}  // namespace nappaw::test
