#pragma once
// A world on the bundle-shaped clips with the fake window list and the real perch tracker:
// other applications' windows the pet can reach, sit on, follow and fall off, in virtual time.
#include <cstdint>
#include <optional>

#include "platform/fake/FakeWindowList.hpp"
#include "world/touch/TouchFixture.hpp"

namespace nappaw::test {

class PerchWorldTest : public TouchTest {
protected:
    // Builds the world (with the bundle's clips when asked) and hands it the window list. With
    // polling the tracker's query thread reads its own copy of the list, taken on its first poll.
    void buildPerch(bool withClips, bool withPolling = false);
    // A window of another application, frontmost, in desktop points (the canvas's own).
    DesktopWindow& addWindow(DesktopWindowId id, Rect bounds);
    DesktopWindow* window(DesktopWindowId id);
    // The perch on that window with the pet's x at offset from its left edge, sitting.
    WindowPerchAnchor anchorOn(DesktopWindowId id, double offset) const;
    // The pet sits on that window now (committed without a wake).
    void perchOn(DesktopWindowId id, double offset);
    // The window's new frame, reported to the world as the tracker reports a move.
    void reportMove(DesktopWindowId id, Rect to, double dt = 1.0 / 60);
    K kind() { return w().activity().value().kind; }
    double body() { return w().petSize(); }

    static constexpr std::int32_t kOwnPID = 100;
    static constexpr std::int32_t kOtherPID = 4242;
    FakeWindowList windows;
};

}  // namespace nappaw::test
