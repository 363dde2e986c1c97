/*
 * Sets up a world with one host window, an accessibility tree with one text row and a plain grey
 * screen, so that desktop effects can be tested without a real desktop. Tests build steps, wrap
 * them in a session and commit it, which skips the scan and the planning of a climb. Row probes
 * are answered at once from the fake tree, and effect frames are stepped on a clock of their own.
 */
#include "EffectsWorldFixture.hpp"

#include "characters/CharacterDirector.hpp"
#include "world/desktopplays/DirectPlayHub.hpp"

namespace nappaw::test {

void EffectsWorldTest::buildEffects() {
    capabilities.setUiSteppingEnabled(true);
    build();
    w().attachAudioReactions(meter, capabilities);
    probes.pid = 100;
    w().directPlayHubFamily().attachDirectPlayDesktop(windows, probes, nullptr);
    w().attachWindowList(windows, {}, 100);
    w().setCanvasSize({1440, 900});
    w().setScreenFrames(Rect(0, 0, 1440, 900), Rect(0, 0, 1440, 900));
    w().uiSteppingFamily().registerUiSteppingFamily();
    w().directPlayHubFamily().registerDesktopEffectsFamily();
    // This scan never calls back, so no session can come from a scan; the tests install theirs
    // through commitAndPrefetch.
    w().uiSteppingFamily().setUiSurfaceScan([](std::int32_t, Rect, EdgeInsets, PlaygroundQuartzSpace,
                            std::function<void(MacDirectWindowUiScan)>) {});

    DesktopWindow host;
    host.id = kHostID;
    host.ownerName = "editor";
    host.ownerPID = kHostPID;
    host.bounds = kHostRect;
    windows.stack.push_back(host);

    hostApp = tree.addApplication(kHostPID);
    row = tree.add(hostApp, AccessibleRole::staticText, Rect(500, 400, 300, 20));
    w().uiSteppingFamily().setRowProbeCapture([this](std::int32_t, Rect target,
                                  std::function<void(std::optional<MacDirectRowLiveProbe>)> done) {
        ++probeRequests;
        // The row is moved to the requested place before the probe is built, so the answer fits
        // whichever row was asked for. The callback runs inside the request, and probeRequests
        // counts the calls.
        tree.node(row).extents = Rect(target.minX(), target.minY(), target.width(), target.height());
        done(MacDirectRowLiveProbe(tree, trusted, row, std::nullopt, target.minY()));
    });

    // Every screen pixel a light grey page.
    slices.screen = LayerImage::filled(1440, 900, {230, 230, 230, 255});
    MacScreenSliceCapturer::Providers providers;
    providers.displays = [] { return std::vector<SliceDisplay>{{Rect(0, 0, 1440, 900), Point{0, 0}, 1}}; };
    capturer = std::make_unique<MacScreenSliceCapturer>(loop, slices, providers);
    webScanner = std::make_unique<MacWebElementScanner>(loop, tree, windows, permission, 100);
    w().attachWebPlayDesktop(*webScanner, *capturer, tree);

    w().setActivity(K::groundPaused);
    w().setPetPos({700, w().floorY()});
    w().director().setPresence(PelkoPresence::awake);
}

// The surface hangs below the foot point: x 650 and footY 400 give a row from 500 to 800 and 400
// to 420, the same place as the row in the tree.
MacUiHopStep EffectsWorldTest::rowStep(double x, double footY) {
    MacUiHopStep step;
    step.x = x;
    step.footY = footY;
    step.depressPt = kDepressPt;
    step.useStripWave = true;
    step.surface = MacUiSurfaceRect{
        .left = x - 150, .top = footY, .right = x + 150, .bottom = footY + 20, .kind = MacUiSurfaceKind::textLine};
    return step;
}

MacUiHopStep EffectsWorldTest::buttonStep(double x, double footY) {
    MacUiHopStep step;
    step.x = x;
    step.footY = footY;
    step.depressPt = kDepressPt;
    step.surface = MacUiSurfaceRect{
        .left = x - 40, .top = footY, .right = x + 40, .bottom = footY + 28, .kind = MacUiSurfaceKind::button};
    return step;
}

UiStepping::Session EffectsWorldTest::sessionOf(std::vector<MacUiHopStep> steps) const {
    UiStepping::Session s;
    s.anchor = WindowPerchAnchor{.windowID = kHostID, .windowRect = kHostRect, .anchorOffsetX = 300};
    s.hostOwnerPID = kHostPID;
    s.hostWindowQuartzRect = kHostRect;
    s.lastHostWindowRect = kHostRect;
    for (const MacUiHopStep& step : steps) {
        // A step without a surface, such as a window top, stays in the steps but adds nothing to
        // the surfaces.
        if (!step.surface) continue;
        s.allSurfaces.push_back(*step.surface);
        const MacUiSurfaceRect& r = *step.surface;
        s.setQuartzRect(r, Rect(r.left, r.top, r.width(), r.height()));
    }
    s.hadScannedSurfaces = !s.allSurfaces.empty();
    // Moved only after the loop above has read the steps.
    s.steps = std::move(steps);
    s.phase = Phase::leapingStep;
    return s;
}

void EffectsWorldTest::settlePosted() {
    // Work run in one pass can post more, so several passes are made to let such chains finish.
    for (int i = 0; i < 8; ++i) loop.runPending();
}

void EffectsWorldTest::commitAndPrefetch(UiStepping::Session session) {
    w().uiSteppingFamily().commitUiSteppingSession(std::move(session));
    settlePosted();
}

void EffectsWorldTest::moveHost(double dx) {
    for (DesktopWindow& window : windows.stack)
        if (window.id == kHostID) window.bounds = kHostRect.offsetBy(dx, 0);
}

void EffectsWorldTest::stepEffects(int frames) {
    // The frames' own clock: the run loop stays where it is, so no motion frame runs.
    double t = loop.uptimeSeconds();
    for (int i = 0; i < frames; ++i) {
        t += 1.0 / 60;
        w().directPlayHubFamily().stepDirectEffects(1.0 / 60, t);
    }
}

}  // namespace nappaw::test
