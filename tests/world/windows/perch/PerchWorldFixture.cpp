/*
 * Sets up a world whose desktop windows are a fake list the test edits by hand, and puts the pet
 * on them. buildPerch has to run first, as it attaches that list to the world. addWindow then
 * fills the list, perchOn commits an anchor built from a window's current frame, and reportMove
 * changes a frame and hands the world the matching event.
 */
#include "PerchWorldFixture.hpp"
#include "world/wand/WandChase.hpp"
#include "world/windows/WindowPlays.hpp"

#include <memory>

namespace nappaw::test {

void PerchWorldTest::buildPerch(bool withClips, bool withPolling) {
    buildTouch(withClips);
    WindowPerchTracker::WindowListFactory factory;
    if (withPolling) {
        factory = [this]() -> std::unique_ptr<WindowList> { return std::make_unique<FakeWindowList>(windows); };
    }
    w().attachWindowList(windows, std::move(factory), kOwnPID);
    w().wandChaseFamily().attachWandWindows(windows);
}

DesktopWindow& PerchWorldTest::addWindow(DesktopWindowId id, Rect bounds) {
    DesktopWindow entry;
    entry.id = id;
    entry.ownerName = "editor";
    entry.ownerPID = kOtherPID;
    entry.bounds = bounds;
    windows.stack.push_back(entry);  // bottom to top: the newest is frontmost
    return windows.stack.back();
}

DesktopWindow* PerchWorldTest::window(DesktopWindowId id) {
    for (auto& entry : windows.stack)
        if (entry.id == id) return &entry;
    return nullptr;
}

WindowPerchAnchor PerchWorldTest::anchorOn(DesktopWindowId id, double offset) const {
    for (const auto& entry : windows.stack) {
        if (entry.id == id) return {static_cast<std::uint32_t>(id), entry.bounds, offset, WindowRestPosture::sitting};
    }
    return {};
}

void PerchWorldTest::perchOn(DesktopWindowId id, double offset) { w().commitWindowPerch(anchorOn(id, offset), false); }

void PerchWorldTest::reportMove(DesktopWindowId id, Rect to, double dt) {
    DesktopWindow* entry = window(id);
    // The old frame is read before it is overwritten. The delta covers just the origin, so a pure
    // resize reports (0, 0).
    const Rect from = entry ? entry->bounds : Rect{};
    if (entry) entry->bounds = to;
    w().windowPlaysFamily().handlePerchEvent(
        WindowPerchTracker::PerchEvent::movedOrResized(to, {to.minX() - from.minX(), to.minY() - from.minY()}, dt));
}

}  // namespace nappaw::test
