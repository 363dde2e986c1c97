#pragma once
// A fake desktop for the page scan: one screen, an application with a window whose tree
// the tests build, and the window list that names it.
#include <optional>

#include "platform/fake/FakeAccessibilityTree.hpp"
#include "webplay/scan/MacWebPageWalk.hpp"
#include "windows/PlaygroundQuartzSpace.hpp"

namespace nappaw::testing_scan {

inline constexpr std::int32_t kBrowserPID = 4242;
inline constexpr std::uint32_t kBrowserWindowID = 77;
inline constexpr double kPetSize = 100;

// The screen: the work area starts 40 points down (a top panel).
inline PlaygroundQuartzSpace testSpace() {
    return PlaygroundQuartzSpace{Rect{0, 0, 1920, 1080}, Rect{0, 40, 1920, 1040}};
}
inline const Rect kWindowRect{100, 100, 1000, 800};

inline AccessibleStates activeState() {
    AccessibleStates s;
    s.active = true;
    return s;
}
inline AccessibleStates focusedState() {
    AccessibleStates s;
    s.focused = true;
    return s;
}
inline AccessibleStates selectedState() {
    AccessibleStates s;
    s.selected = true;
    return s;
}

struct PageTree {
    FakeAccessibilityTree tree;
    AccessibleElement app;
    AccessibleElement window;
    AccessibleElement page;  // the web area

    PageTree() {
        app = tree.addApplication(kBrowserPID);
        window = tree.add(app, AccessibleRole::window, kWindowRect, activeState());
        page = tree.add(window, AccessibleRole::webArea, Rect{100, 150, 1000, 750});
    }

    AXScanOutput walk(double petSize = kPetSize) {
        AXScanOutput out;
        tree.submit([&] { out = walkWebWindow(tree, kBrowserPID, testSpace(), kWindowRect, petSize); });
        return out;
    }
};

// The playground form of a desktop rectangle of the test space.
inline WebElementRect playground(const Rect& quartz, WebElementKind kind) {
    return WebElementRect(testSpace().playgroundRect(quartz), kind);
}

}  // namespace nappaw::testing_scan
