/*
 * Sets up a world where the desktop-icon climb can run under a test's control. Scans asked through
 * the hub are queued in `iconScans` with their callbacks, and nothing climbs until `deliverIcons`
 * answers one. `climbOver` joins the two halves, starting a scan and answering it at once. Log
 * lines are gathered from before the world is built, so tests can also check how a climb ended.
 */
#include "IconPushFixture.hpp"

#include "base/Log.hpp"
#include "world/desktopplays/DirectPlayHub.hpp"

namespace nappaw::test {

void IconPushTest::buildIcons(double petX) {
    setLogSink([this](std::string_view, std::string_view line) { lines.emplace_back(line); });
    capabilities.setDesktopIconPlayEnabled(true);
    buildStepping(petX);
    w().attachWindowList(windows, {}, probes.pid);
    w().iconPushFamily().registerIconPushFamily();
    // The hub's own icon-cache scan shares the seam: keep it away for the test's first 15 s.
    w().directPlayHubFamily().setLastDesktopIconsScanAt(loop.uptimeSeconds());
    w().directPlayHubFamily().setDesktopIconsScan([this](PlaygroundQuartzSpace, std::vector<Rect> occluders,
                                   std::function<void(std::vector<MacDirectDesktopIcon>)> done) {
        iconScans.push_back({std::move(occluders), std::move(done)});
    });
    player = std::make_unique<MacHapticPlayer>(loop, &defaults, reduceMotion, haptics);
    w().attachHaptics(*player);
}

void IconPushTest::TearDown() {
    // The sink writes into this fixture's `lines`, so it is detached first; the player goes last
    // because the world was handed it.
    setLogSink({});
    UiSteppingTest::TearDown();
    player.reset();
}

int IconPushTest::lineCount(const std::string& prefix) const {
    int n = 0;
    for (const std::string& line : lines)
        if (line.starts_with(prefix)) ++n;
    return n;
}

Rect IconPushTest::iconRect(double cx, double riseBodies) {
    // Landing is 4 pt below the top, so the 4 cancels out: with a 104 pt body and a rise of 0.9,
    // the feet land 93.6 pt above the floor feet and the top lies at 97.6.
    const double top = floorFeet() - 4 - riseBodies * body();
    return Rect(cx - 32, top, 64, 64);
}

void IconPushTest::deliverIcons(std::size_t i, const std::vector<Rect>& rects) {
    ASSERT_LT(i, iconScans.size());
    // Moved out before the call, since a callback that asked for another scan would grow
    // `iconScans` under it.
    auto done = std::move(iconScans[i].done);
    ASSERT_TRUE(done);
    std::vector<MacDirectDesktopIcon> icons;
    for (std::size_t k = 0; k < rects.size(); ++k)
        icons.push_back({.id = "icon:d:" + std::to_string(k),
                         .quartzRect = rects[k],
                         .playgroundRect = rects[k],
                         .isFolder = false});
    done(std::move(icons));
}

bool IconPushTest::climbOver(const std::vector<Rect>& rects) {
    if (!start()) return false;
    // Answers the newest scan, so earlier unanswered ones stay pending for the test.
    deliverIcons(iconScans.size() - 1, rects);
    return climb() != nullptr;
}

}  // namespace nappaw::test
