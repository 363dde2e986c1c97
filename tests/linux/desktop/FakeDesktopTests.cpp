// The desktop fakes answer like the real backends, so logic tested on them holds on X11.
#include <gtest/gtest.h>

#include "platform/fake/FakeGlobalPointerMonitor.hpp"
#include "platform/fake/FakeWindowList.hpp"

using namespace nappaw;

TEST(FakeWindowList, RelativeListsAreBottomToTopAndFiltered) {
    FakeWindowList list;
    auto window = [](DesktopWindowId id, std::int32_t pid, bool onscreen = true,
                     DesktopWindowKind kind = DesktopWindowKind::normal) {
        DesktopWindow w;
        w.id = id;
        w.ownerPID = pid;
        w.isOnscreen = onscreen;
        w.kind = kind;
        return w;
    };
    // Bottom to top: 1 is a desktop element, 3 is off screen, and 4 and 6 share the owner 99.
    list.stack = {window(1, 10, true, DesktopWindowKind::desktop), window(2, 20), window(3, 30, false),
                  window(4, 99), window(5, 40), window(6, 99)};
    auto ids = [](const std::optional<std::vector<DesktopWindow>>& l) {
        std::vector<DesktopWindowId> out;
        for (const auto& w : l.value()) out.push_back(w.id);
        return out;
    };
    // Windows 1, 2 and 3 lie below 4. The default options drop the desktop element and the
    // off-screen window, which leaves 2.
    EXPECT_EQ(ids(list.windowsBelow(4, {})), (std::vector<DesktopWindowId>{2}));
    // Above 4 are 5 and 6, and 6 goes because its owner is excluded.
    EXPECT_EQ(ids(list.windowsAbove(4, {.onscreenOnly = true, .excludeDesktopElements = true, .excludeOwnerPID = 99})),
              (std::vector<DesktopWindowId>{5}));
    EXPECT_EQ(ids(list.windows({.onscreenOnly = false, .excludeDesktopElements = false, .excludeOwnerPID = {}})),
              (std::vector<DesktopWindowId>{1, 2, 3, 4, 5, 6}));
    // An unknown window gives no list at all, which differs from an empty list; a failed read
    // below answers the same way.
    EXPECT_FALSE(list.windowsBelow(42, {}));
    list.failReads = true;
    EXPECT_FALSE(list.windows({}));
}

TEST(FakeGlobalPointerMonitor, DeliversToLiveMonitorsOnly) {
    FakeGlobalPointerMonitor monitor;
    std::vector<GlobalPointerEvent> a, b;
    auto sa = monitor.addMonitor([&](const GlobalPointerEvent& e) { a.push_back(e); });
    auto sb = monitor.addMonitor([&](const GlobalPointerEvent& e) { b.push_back(e); });
    monitor.press(PointerButton::left);
    // Dropping the handle ends that subscription, so a keeps only the press while b also gets the
    // modifier change.
    sa.reset();
    monitor.changeModifiers(pointer::kOption);
    EXPECT_EQ(a.size(), 1u);
    EXPECT_EQ(b.size(), 2u);
    EXPECT_EQ(b.back().modifiers, pointer::kOption);
    monitor.isAvailable = false;
    // An unavailable monitor hands back an empty handle, which is how a caller learns that no
    // events will come.
    EXPECT_FALSE(monitor.addMonitor([](const GlobalPointerEvent&) {}));
}
