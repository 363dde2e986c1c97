/*
 * Sets up a world in which a web play can be triggered, with fakes for the desktop, the input and
 * the permissions, all on virtual time. After the build, a test places a page in front and dates
 * the earlier plays, then lets the loop run. The page's window is listed both in the window list
 * and in the accessibility tree, under one process and with the same bounds.
 */
#include "WebPlayTriggerFixture.hpp"

#include "webplay/WebPlayKinds.hpp"
#include "webplay/WebPlayScheduler.hpp"
#include "world/desktopplays/DirectPlayHub.hpp"

namespace nappaw::test {

void WebPlayTriggerTest::buildTrigger() {
    build();
    meter = std::make_unique<MacSystemAudioMeter>(audioCapture, [this] { return loop.uptimeSeconds(); });
    capabilities = std::make_unique<MacDirectCapabilities>(&defaults, &permission);
    capabilities->setUiSteppingEnabled(true);
    // The grant comes from the fake `permission` given to the constructor, so it has to be read
    // before the world is attached.
    capabilities->refreshPermissions();
    w().attachAudioReactions(*meter, *capabilities);
    w().directPlayHubFamily().attachDirectPlayDesktop(windows, probes, &input);
    MacScreenSliceCapturer::Providers providers;
    providers.displays = [] { return std::vector<SliceDisplay>{{Rect(0, 0, 1440, 900), Point{0, 0}, 1.0}}; };
    capturer = std::make_unique<MacScreenSliceCapturer>(loop, screen, providers);
    scanner = std::make_unique<MacWebElementScanner>(loop, tree, windows, permission, kOwnPID);
    w().attachWebPlayDesktop(*scanner, *capturer, tree);
    w().setActivity(PlaygroundActivity::Kind::groundPaused);
    w().setPetPos(kPetCentre);
    // Uptimes well past zero, so "long ago" stamps are in the past.
    loop.advance(1000);
    loop.runPending();
}

Point WebPlayTriggerTest::foot() const {
    // `value()` throws if the pet has no position, so the world must be built first.
    const Point centre = world->petPos().value();
    return {centre.x, centre.y + 0.44 * world->petSize()};
}

void WebPlayTriggerTest::playedAll(double secondsAgo) {
    // Just after the build the uptime is about 1000, so 60 seconds ago gives a stamp of about 940.
    const double at = loop.uptimeSeconds() - secondsAgo;
    rt().scheduler.lastAnyPlayAt = at;
    for (const WebPlayKind kind : kAllWebPlayKinds) rt().scheduler.lastPlayAtByKind[kind] = at;
}

void WebPlayTriggerTest::showPage(std::optional<Rect> selection) {
    const Rect window(100, 80, 1000, 700);
    DesktopWindow front;
    front.id = 31;
    front.ownerPID = kPagePID;
    front.bounds = window;
    windows.stack = {front};
    tree.frontmostPID = kPagePID;
    const AccessibleElement app = tree.addApplication(kPagePID);
    const AccessibleElement frame =
        tree.add(app, AccessibleRole::window, window, AccessibleStates{.active = true});
    // The page starts 80 below the window's top and ends with it at 780, which leaves a strip
    // above the page.
    const AccessibleElement page = tree.add(frame, AccessibleRole::webArea, Rect(100, 160, 1000, 620));
    FakeAccessibilityTree::Node text;
    text.role = AccessibleRole::staticText;
    text.extents = Rect(160, 260, 700, 80);
    focusedText = tree.add(page, text);
    // The three lines fill the text element exactly: the last runs from 320 to 340, and the
    // element ends at 260 + 80 = 340.
    tree.setLines(focusedText, 60, {Rect(160, 260, 700, 20), Rect(160, 290, 700, 20), Rect(160, 320, 500, 20)});
    if (selection) {
        tree.node(focusedText).selection = AccessibleTextRange{3, 9};
        tree.node(focusedText).selectionBounds = *selection;
    }
    // The text gets the focus even without a selection, so a test can add one later through
    // `focusedText`.
    tree.focus(focusedText);
}

}  // namespace nappaw::test
