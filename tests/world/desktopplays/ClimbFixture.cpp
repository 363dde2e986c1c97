/*
 * Prepares the climbing world and lets the test decide when each desktop-icon scan is answered.
 * buildClimb has to run first: it installs a scan function that only stores the request and its
 * callback in iconScans, and deliverIcons later answers one by its index. rowsAt makes up the
 * content of a window scan, while typeUntilClimbScan feeds keys until a request shows up in the
 * inherited scans list.
 */
#include "ClimbFixture.hpp"

#include "../typing/TypingTestManifest.hpp"
#include "world/typing/TypingCompanion.hpp"
#include "world/desktopplays/DirectPlayHub.hpp"

namespace nappaw::test {

void ClimbTest::buildClimb(double petX, bool withTracker, bool withTyping) {
    if (withTyping) manifest.typingManifest = typingTestManifest();
    buildStepping(petX);
    if (withTracker) w().attachWindowList(windows, {}, probes.pid);
    w().directPlayHubFamily().setDesktopIconsScan([this](PlaygroundQuartzSpace, std::vector<Rect> occluding,
                                   std::function<void(std::vector<MacDirectDesktopIcon>)> done) {
        iconScans.push_back({std::move(occluding), std::move(done)});
    });
    if (withTyping) {
        capabilities.setTypingCompanionEnabled(true);
        w().typingCompanionFamily().attachTypingInput(input);
        w().typingCompanionFamily().directTypingMonitor().start(0.25);
        loop.runPending();
    }
}

void ClimbTest::deliverIcons(std::size_t i, std::vector<MacDirectDesktopIcon> icons) {
    ASSERT_LT(i, iconScans.size());
    // The callback is moved out of its slot, so each request is meant to be answered once.
    auto done = std::move(iconScans[i].done);
    ASSERT_TRUE(done);
    done(std::move(icons));
}

MacDirectWindowUiScan ClimbTest::rowsAt(double x, const std::vector<double>& tops) {
    MacDirectWindowUiScan scan;
    for (const double top : tops) {
        const Rect r(x - 150, top, 300, 20);
        scan.surfaces.push_back({.kind = "textLine", .quartzRect = r, .playgroundRect = r});
    }
    return scan;
}

bool ClimbTest::typeUntilClimbScan(int maxKeys) {
    // Samples handed to the poll directly (the hub's monitor switching aside).
    w().typingCompanionFamily().directTypingMonitor().stop();
    // Ends at the first request; the default 20 keys cover 6 s of virtual time.
    for (int i = 0; i < maxKeys && scans.empty(); ++i) {
        loop.advance(0.3);
        feedTypingKey(w(), ++keyTick);
    }
    return !scans.empty();
}

}  // namespace nappaw::test
