/*
 * Builds the world the Dock patrol tests run in and replaces the Dock scan and the icon capture
 * with fakes. Each fake stores the callback it is given, so a test decides when and with what it
 * is answered. Bounce changes are logged with their uptime, which lets tests measure the time
 * between taps.
 */
#include "DockPatrolFixture.hpp"

#include "characters/CharacterDirector.hpp"
#include "world/desktopplays/DirectPlayHub.hpp"

namespace nappaw::test {

void DockPatrolTest::buildDock(double petX) {
    capabilities.setDockPatrolEnabled(true);
    build();
    w().attachAudioReactions(meter, capabilities);
    w().setCanvasSize({1440, 900});
    w().setScreenFrames(Rect(0, 0, 1440, 900), Rect(0, 0, 1440, 900));
    w().dockPatrolFamily().registerDockPatrolFamily();
    w().dockPatrolFamily().setDockBadgeScan([this](PlaygroundQuartzSpace, bool includeUnbadged,
                                std::function<void(std::vector<MacDirectDockBadge>)> done) {
        EXPECT_FALSE(includeUnbadged) << "the patrol reads badged items only";
        if (!autoAnswer) {
            scans.push_back(std::move(done));
            return;
        }
        // The empty entry keeps scans.size() a true count of scans, while deliver() fails on it
        // because the loop answers that scan itself.
        scans.push_back(nullptr);
        // The list is read when the posted turn runs, so a change to dock before then is what the
        // scan reports.
        loop.post([this, done = std::move(done)] { done(dock); });
    });
    w().dockPatrolFamily().setDockIconCapture([this](Rect quartzRect, std::vector<std::uint32_t> excluding,
                                  std::function<void(std::optional<LayerImage>)> done) {
        captures.push_back({quartzRect, std::move(excluding), std::move(done)});
    });
    w().directPlayHubFamily().onDockBounceOverlayChanged = [this](const std::optional<DirectDockBounceOverlaySnapshot>& snapshot) {
        bounces.emplace_back(loop.uptimeSeconds(), snapshot);
    };
    w().setActivity(K::groundPaused);
    w().setPetPos({petX, w().floorY()});
    w().director().setPresence(PelkoPresence::awake);
}

MacDirectDockBadge dockItem(std::int64_t hash, double centerX, int count) {
    // A centre of 1000 gives a 48 pt square from x 976 to 1024 and y 846 to 894.
    const Rect r(centerX - 24, 846, 48, 48);
    return {.itemHash = hash, .playgroundRect = r, .quartzRect = r, .badgeCount = count};
}

void DockPatrolTest::deliver(std::size_t i, std::vector<MacDirectDockBadge> items) {
    ASSERT_LT(i, scans.size());
    auto done = std::move(scans[i]);
    ASSERT_TRUE(done);
    done(std::move(items));
}

}  // namespace nappaw::test
