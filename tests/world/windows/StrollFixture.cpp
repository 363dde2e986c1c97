/*
 * Builds a world with a walk clip over a fake window list, then lets tests stack windows and perch
 * the pet on them.
 */
#include "StrollFixture.hpp"

namespace nappaw::test {

void StrollTest::SetUp() {
    addV5GraphClips();
    addWalkClip("loco.walkR", true, 71, 10, 70, 100);
    unitGeometry();
    build();
    // No query thread: the tracker does not poll, every read here is the frame step's own.
    w().attachWindowList(windows, {}, kOwnPID);
}

// The reference points into a vector, so the next addWindow may invalidate it, as it may a pointer
// from findWindow.
DesktopWindow& StrollTest::addWindow(DesktopWindowId id, Rect bounds) {
    DesktopWindow window;
    window.id = id;
    window.ownerPID = kOtherPID;
    window.bounds = bounds;
    windows.stack.push_back(window);
    return windows.stack.back();
}

DesktopWindow* StrollTest::findWindow(DesktopWindowId id) {
    for (auto& window : windows.stack) {
        if (window.id == id) return &window;
    }
    return nullptr;
}

void StrollTest::perchOn(DesktopWindowId id, double offsetX, WindowRestPosture posture) {
    const DesktopWindow* window = findWindow(id);
    // A failed check leaves only this helper, and the calling test runs on.
    ASSERT_NE(window, nullptr);
    w().commitWindowPerch({id, window->bounds, offsetX, posture}, false);
}

}  // namespace nappaw::test
