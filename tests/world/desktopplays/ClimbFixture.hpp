#pragma once
// The interface-stepping world of the stepping tests, with the perch tracker reading the same
// window list, desktop-icon scans that wait for the test, and (when asked) the typing clips'
// manifest and a fake keyboard so that the typing companion can take the pet.
#include <functional>
#include <optional>
#include <vector>

#include "UiSteppingFixture.hpp"
#include "platform/fake/FakeInputActivitySource.hpp"
#include "world/desktopplays/DirectPlayHub.hpp"

namespace nappaw::test {

class ClimbTest : public UiSteppingTest {
protected:
    struct PendingIconScan {
        std::vector<Rect> occludingRects;
        std::function<void(std::vector<MacDirectDesktopIcon>)> done;
    };

    // The world with the pet on the floor at x; withTracker false leaves the perch tracker
    // without windows (no leap candidate); withTyping adds the typing manifest and keyboard.
    void buildClimb(double petX = 700, bool withTracker = true, bool withTyping = false);
    void deliverIcons(std::size_t i, std::vector<MacDirectDesktopIcon> icons);
    // The ground line of the 1440 x 900 canvas (where the feet stand on the floor).
    double groundLine() { return w().floorY() + 0.44 * body(); }
    // Text rows 300 pt wide around x, their tops at each of the given foot heights.
    static MacDirectWindowUiScan rowsAt(double x, const std::vector<double>& tops);
    std::uint64_t generation() { return w().directPlayHubFamily().directPlayFamilies().generation(DirectPlayFamilyKind::uiStepping); }
    // Keys 0.3 s apart until the typing climb has asked for its window (false: it did not).
    bool typeUntilClimbScan(int maxKeys = 20);

    FakeInputActivitySource input{loop};
    std::uint32_t keyTick = 0;
    std::vector<PendingIconScan> iconScans;
};

}  // namespace nappaw::test
