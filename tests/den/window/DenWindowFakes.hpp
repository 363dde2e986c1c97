/*
 * Stands in for the window layer under the den's controller. The factory gives a window its
 * content size, delegate, router and close action and keeps it in a list, so a test can reach it
 * later by index. Commands from the controller are logged by name in order, while resizes and
 * closes travel back through the delegate. The rig wires one controller to these fakes and to a
 * run loop, defaults and two screens the test drives by hand.
 */
#pragma once
// A den window and factory that record what the controller asks of them, and the fixture
// of one controller over the fakes.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/Defaults.hpp"
#include "den/MacDenWindowController.hpp"
#include "den/MacDockActivationCoordinator.hpp"
#include "platform/fake/FakeAppPresence.hpp"
#include "platform/fake/FakePointerState.hpp"
#include "platform/fake/FakeScreenList.hpp"
#include "platform/fake/ManualRunLoop.hpp"
#include "props/MacPropCatalog.hpp"

namespace nappaw {

class FakeDenWindow final : public DenWindowHost {
public:
    Rect frame() const override { return frame_; }
    // The delegate is not told, so a frame set by the controller does not echo back as a resize;
    // userResize raises one.
    void setFrame(Rect f) override {
        frame_ = f;
        calls.push_back("setFrame");
    }
    // The origin stays as it was: a test sees the centring in the log entry, not in the frame.
    void setSizeAndCentre(Size s) override {
        frame_.size = s;
        calls.push_back("centre");
    }
    bool isMiniaturized() const override { return miniaturized; }
    void deminiaturize() override {
        miniaturized = false;
        calls.push_back("deminiaturize");
    }
    void makeKeyAndOrderFront() override { calls.push_back("front"); }
    // The entry is logged before the delegate runs, so whatever the delegate does to the window
    // lands after "performClose".
    void performClose() override {
        calls.push_back("performClose");
        if (delegate) delegate->windowWillClose(*this);
    }

    // The user drags the window's edge to this size.
    void userResize(Size size) {
        frame_.size = size;
        delegate->windowDidResize(*this);
    }

    Rect frame_;
    bool miniaturized = false;
    std::vector<std::string> calls;
    DenWindowDelegate* delegate = nullptr;
    std::function<void()> closeAction;
    MacDenRouter* router = nullptr;
};

class FakeDenWindowFactory final : public DenWindowFactory {
public:
    std::shared_ptr<DenWindowHost> makeDenWindow(Size contentSize, MacDenRouter& router,
                                                 std::function<void()> closeAction,
                                                 DenWindowDelegate& delegate) override {
        auto window = std::make_shared<FakeDenWindow>();
        window->frame_ = Rect({0, 0}, contentSize);
        window->delegate = &delegate;
        window->closeAction = std::move(closeAction);
        window->router = &router;
        // A window system that reports the content it was given as a resize.
        if (reportResizeWhileBuilding) delegate.windowDidResize(*window);
        // Comes after the optional report, so during that callback the window is neither in this
        // list nor returned to the caller yet.
        made.push_back(window);
        return window;
    }
    bool reportResizeWhileBuilding = false;
    std::vector<std::shared_ptr<FakeDenWindow>> made;
};

// The dock and the controller are given members declared above them, so they are built after what
// they use and destroyed before it.
struct DenControllerRig {
    DenControllerRig()
        : screens({DesktopScreen{.displayID = 1, .name = "main", .frame = {0, 0, 1440, 900},
                                 .visibleFrame = {0, 25, 1440, 875}, .isPrimary = true},
                   DesktopScreen{.displayID = 2, .name = "side", .frame = {1440, 0, 2560, 1440},
                                 .visibleFrame = {1440, 0, 2560, 1440}, .isPrimary = false}}) {
        // Inside the main screen, whose x runs from 0 to 1440.
        pointer.moveTo({100, 100});
    }

    FakeDenWindow& window(std::size_t i = 0) { return *factory.made.at(i); }

    ManualRunLoop loop;
    MemoryDefaults standard;
    FakeScreenList screens;
    FakePointerState pointer;
    MacPropCatalog props;
    FakeAppPresence app;
    FakeAppWindowList appWindows;
    MacDockActivationCoordinator dock{{.runLoop = loop, .app = app, .windows = appWindows, .applyDockIcon = {}}};
    FakeDenWindowFactory factory;
    MacDenWindowController controller{{.runLoop = loop,
                                       .standard = standard,
                                       .screens = screens,
                                       .pointer = pointer,
                                       .props = props,
                                       .dock = dock,
                                       .app = app,
                                       .windows = factory}};
};

}  // namespace nappaw
