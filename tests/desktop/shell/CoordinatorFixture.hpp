#pragma once
// A coordinator over fakes on a manual run loop: two screens side by side (the first the
// primary, its work area below a 24 pt bar), the pointer, the window list and the world.
#include <gtest/gtest.h>

#include <memory>

#include "ShellFakes.hpp"
#include "desktop/shell/PlaygroundCoordinator.hpp"
#include "platform/fake/FakeGlobalPointerMonitor.hpp"
#include "platform/fake/FakePointerState.hpp"
#include "platform/fake/FakeReduceMotionSetting.hpp"
#include "platform/fake/FakeScreenList.hpp"
#include "platform/fake/FakeWindowList.hpp"
#include "platform/fake/ManualRunLoop.hpp"

namespace nappaw::test {

inline DesktopScreen screenA() { return {1, "A", {0, 0, 1920, 1080}, {0, 24, 1920, 1056}, true}; }
inline DesktopScreen screenB() { return {2, "B", {1920, 0, 1280, 800}, {1920, 0, 1280, 800}, false}; }

class CoordinatorTest : public ::testing::Test {
protected:
    static constexpr std::int32_t kOwnPID = 4242;
    static constexpr DesktopWindowId kPanelID = 42;
    // The pet, in stage points; on screen A at desktop (1500, 624).
    static constexpr Rect kPetRect{1500, 600, 120, 120};
    // A paper note in stage points, and an editor of another program behind it.
    static constexpr Rect kNoteRect{400, 300, 150, 60};

    CoordinatorTest() {
        world.interactive = {kPetRect};
        pointer.moveTo({100, 100});
        windows.stack = {editor(), ownPanel()};
    }

    static DesktopWindow window(DesktopWindowId id, std::string owner, std::int32_t pid, Rect bounds,
                                std::string title = {}) {
        DesktopWindow w;
        w.id = id;
        w.ownerName = std::move(owner);
        w.windowName = std::move(title);
        w.ownerPID = pid;
        w.bounds = bounds;
        return w;
    }
    static DesktopWindow editor() { return window(7, "Editor", 500, {300, 250, 700, 500}, "notes.txt"); }
    static DesktopWindow ownPanel() { return window(kPanelID, "Lumaro", kOwnPID, {0, 24, 1920, 1056}); }

    static LocalPointerEvent mouse(LocalPointerEvent::Kind kind, bool onPanel, Point at, std::uint32_t modifiers = 0) {
        LocalPointerEvent e;
        e.kind = kind;
        e.onPanel = onPanel;
        e.locationInWindow = at;
        e.modifiers = modifiers;
        return e;
    }
    static LocalPointerEvent key(bool escape) {
        LocalPointerEvent e;
        e.kind = LocalPointerEvent::Kind::keyDown;
        e.isEscapeKey = escape;
        return e;
    }

    void show() {
        coordinator->showPanel();
        loop.runPending();
    }
    void tick() { coordinator->hitCheckTick(); }
    FakePanel& panel() { return *host.last; }
    // A desktop point on screen A from a stage point.
    static Point desktop(Point stage) { return {stage.x, stage.y + 24}; }
    void pointAt(Point stage) { pointer.moveTo(desktop(stage)); }

    ManualRunLoop loop;
    FakeScreenList screens{{screenA(), screenB()}};
    FakePointerState pointer;
    FakeWindowList windows;
    FakeGlobalPointerMonitor global;
    FakeReduceMotionSetting reduceMotion;
    FakePanelHost host;
    FakeCursor cursor;
    FakeShellWorld world;
    std::shared_ptr<PlaygroundCoordinator> coordinator =
        PlaygroundCoordinator::make({.runLoop = loop,
                                     .screens = screens,
                                     .pointer = pointer,
                                     .windows = windows,
                                     .globalPointer = global,
                                     .reduceMotion = reduceMotion,
                                     .panelHost = host,
                                     .cursor = cursor,
                                     .ownPID = kOwnPID},
                                    world);
};

}  // namespace nappaw::test
