// The desktop-icon cache: the hub refreshes it at most every 15 s, a newer scan drops an
// older one's answer, an empty answer empties it, and a cancelled scan changes nothing.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "world/desktopplays/EffectsWorldFixture.hpp"
#include "world/desktopplays/DirectPlayHub.hpp"

namespace nappaw::test {
namespace {

class IconCache : public EffectsWorldTest {
protected:
    void SetUp() override {
        capabilities.setDesktopIconPlayEnabled(true);
        buildEffects();
        w().directPlayHubFamily().setDesktopIconsScan([this](PlaygroundQuartzSpace, std::vector<Rect> occluders,
                                       std::function<void(std::vector<MacDirectDesktopIcon>)> done) {
            lastOccluders = std::move(occluders);
            pending.push_back(std::move(done));
        });
    }
    // Makes n icons in one column, 90 apart and 64 high, so neighbours leave a gap of 26 and do
    // not overlap; icon 2 starts at y 200.
    static std::vector<MacDirectDesktopIcon> icons(int n) {
        std::vector<MacDirectDesktopIcon> out;
        for (int i = 0; i < n; ++i)
            out.push_back({.id = "icon:f:" + std::to_string(i), .quartzRect = Rect(20, 20 + 90 * i, 64, 64),
                           .playgroundRect = Rect(20, 20 + 90 * i, 64, 64)});
        return out;
    }
    std::vector<std::function<void(std::vector<MacDirectDesktopIcon>)>> pending;
    std::vector<Rect> lastOccluders;
};

TEST_F(IconCache, TheScanReplacesTheCacheAndSeesTheWindowsAsOccluders) {
    w().directPlayHubFamily().scanDesktopIconsIfNeeded();
    ASSERT_EQ(pending.size(), 1u);
    EXPECT_EQ(lastOccluders, std::vector<Rect>{kHostRect});
    EXPECT_TRUE(w().directPlayHubFamily().desktopIconsScanRunning());
    pending[0](icons(3));
    EXPECT_EQ(w().directPlayHubFamily().cachedDesktopIcons().size(), 3u);
    EXPECT_FALSE(w().directPlayHubFamily().desktopIconsScanRunning());

    // Asks again at the same clock time, which works because this call does not apply the 15 s
    // spacing; the scheduler's passes do.
    w().directPlayHubFamily().scanDesktopIconsIfNeeded();
    pending[1]({});
    EXPECT_TRUE(w().directPlayHubFamily().cachedDesktopIcons().empty()) << "an empty answer empties the cache";
}

TEST_F(IconCache, TwoScansInARowLeaveOneAndTheFirstAnswerIsDropped) {
    w().directPlayHubFamily().scanDesktopIconsIfNeeded();
    w().directPlayHubFamily().scanDesktopIconsIfNeeded();
    ASSERT_EQ(pending.size(), 2u);
    // Five icons answer the replaced scan, so the cache stays empty and the running mark stays up
    // for the second scan, whose two icons then fill it.
    pending[0](icons(5));
    EXPECT_TRUE(w().directPlayHubFamily().cachedDesktopIcons().empty());
    EXPECT_TRUE(w().directPlayHubFamily().desktopIconsScanRunning());
    pending[1](icons(2));
    EXPECT_EQ(w().directPlayHubFamily().cachedDesktopIcons().size(), 2u);
}

// The stored callback can still arrive after the stop, here with four icons, and must not refill
// the cache then.
TEST_F(IconCache, StoppingTheDesktopPlaysDropsTheScanInFlight) {
    w().directPlayHubFamily().scanDesktopIconsIfNeeded();
    w().directPlayHubFamily().stopAllDirectPlays();
    EXPECT_FALSE(w().directPlayHubFamily().desktopIconsScanRunning());
    pending[0](icons(4));
    EXPECT_TRUE(w().directPlayHubFamily().cachedDesktopIcons().empty());
}

// The passes at 1 to 14 s after the first scan add nothing; the one at exactly 15 s scans, so an
// age equal to the interval is already due. The first answer is delivered beforehand, so it is the
// spacing and not a scan in flight that holds the others back.
TEST_F(IconCache, TheHubRefreshesItAtMostEveryFifteenSeconds) {
    w().directPlayHubFamily().setLastDesktopIconsScanAt(0);
    w().directPlayHubFamily().runDirectPlayScheduler();
    ASSERT_EQ(pending.size(), 1u);
    pending[0](icons(1));
    for (int second = 1; second < 15; ++second) {
        loop.advance(1);
        w().directPlayHubFamily().runDirectPlayScheduler();
    }
    EXPECT_EQ(pending.size(), 1u);
    loop.advance(1);
    w().directPlayHubFamily().runDirectPlayScheduler();
    EXPECT_EQ(pending.size(), 2u);
}

}  // namespace
}  // namespace nappaw::test
