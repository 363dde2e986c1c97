/*
 * Puts a pet straight onto a text row, without playing the staircase that would lead there, and
 * plays the desktop around it. Building the world installs a scan that merely queues each request
 * with its callback; perching then commits a finished session, places the pet and arms the watch.
 * From there a test lets virtual time run, moves the host in the window list or answers the oldest
 * queued scan. The world has to be built before a perch is set up.
 */
#include "RowPerchFixture.hpp"

#include <utility>

#include "characters/CharacterDirector.hpp"
#include "world/desktopplays/DirectPlayHub.hpp"

namespace nappaw::test {

void RowPerchTest::buildRowPerch(bool withClips) {
    capabilities.setUiSteppingEnabled(true);
    buildPerch(withClips);
    w().attachAudioReactions(meter, capabilities);
    probes.pid = kOwnPID;
    w().directPlayHubFamily().attachDirectPlayDesktop(windows, probes, nullptr);
    w().uiSteppingFamily().setUiSurfaceScan([this](std::int32_t pid, Rect quartz, EdgeInsets /*frame*/,
                                                   PlaygroundQuartzSpace /*space*/,
                                                   std::function<void(MacDirectWindowUiScan)> done) {
        scans.push_back({pid, quartz, std::move(done)});
    });
    addWindow(kHost, kHostRect);
}

void RowPerchTest::perchOnRow(const MacUiSurfaceRect& row, double x, double restSeconds,
                              std::vector<MacUiSurfaceRect> others) {
    const double now = loop.uptimeSeconds();
    UiStepping::Session s;
    // The anchor keeps x relative to the window's left edge: x 600 on a host starting at 300 is
    // stored as 300.
    s.anchor = {static_cast<std::uint32_t>(kHost), kHostRect, x - kHostRect.minX(), WindowRestPosture::sitting};
    s.steps = {MacUiHopStep{x, row.top, row, 2, true}};
    s.allSurfaces = {row};
    s.allSurfaces.insert(s.allSurfaces.end(), others.begin(), others.end());
    s.hostOwnerPID = kOtherPID;
    s.hostWindowQuartzRect = kHostRect;
    s.lastHostWindowRect = kHostRect;
    s.lastHostWatchAt = now;
    // The rescan interval counts from here, so the first scan is not requested at once.
    s.lastRowRescanAt = now;
    s.hadScannedSurfaces = true;
    s.phase = Phase::rowPerchSitting;
    s.rowRestUntil = now + restSeconds;
    s.allowRowPerch = true;
    w().uiSteppingFamily().commitUiSteppingSession(std::move(s));
    // The position lies 0.44 of the pet's size above its feet; feetY adds the same share back, so
    // the two must change together.
    w().setPetPos({x, row.top - 0.44 * w().petSize()});
    w().rowPerchFamily().scheduleRowPerchWatch(now);
}

bool RowPerchTest::perched() const {
    const auto& s = world->uiSteppingFamily().uiSteppingSession();
    return world->activity().value().kind == K::uiStepping && s && s->isRowPerchPhase();
}

// Needs a session whose first step has a surface, as perchOnRow commits it; both are dereferenced
// unchecked.
MacUiSurfaceRect RowPerchTest::perchedRow() const { return *session().steps.front().surface; }

void RowPerchTest::answerScan(const std::vector<MacUiSurfaceRect>& surfaces, std::vector<Rect> secure) {
    ASSERT_FALSE(scans.empty());
    // Taken out of the queue before its callback runs, because the callback may request another
    // scan and so change the vector.
    PendingScan scan = std::move(scans.front());
    scans.erase(scans.begin());
    MacDirectWindowUiScan result;
    for (const MacUiSurfaceRect& s : surfaces) {
        // Surfaces hold four edges but the scan reports origin and size: kRow, 400 to 800 by 560
        // to 580, becomes 400, 560, 400, 20.
        const Rect r{s.left, s.top, s.right - s.left, s.bottom - s.top};
        result.surfaces.push_back({std::string(rawValue(s.kind)), r, r});
    }
    for (const Rect& r : secure) result.secureTexts.push_back({r, r});
    scan.done(std::move(result));
}

void RowPerchTest::moveHost(Rect to) {
    if (DesktopWindow* entry = window(kHost)) entry->bounds = to;
}

}  // namespace nappaw::test
