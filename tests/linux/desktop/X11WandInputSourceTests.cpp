// The wand's keyboard and pointer on a private Xvfb, driven with xdotool: key presses set
// the last key-down time and modifier presses do not, the held modifier and the pointer
// are seen, and their changes are reported on the main actor.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "support/privatedesktop/PrivateDesktop.hpp"
#include "support/privatedesktop/X11WandFixture.hpp"
#include "linux/X11GlobalPointerMonitor.hpp"
#include "linux/X11PointerState.hpp"
#include "linux/X11WandInputSource.hpp"
#include "platform/fake/ManualRunLoop.hpp"

using namespace nappaw;
using nappaw::testing::PrivateDesktop;

namespace {

class X11WandInput : public nappaw::testing::X11WandFixture {};

TEST_F(X11WandInput, AKeyPressSetsTheLastKeyDownTimeAModifierAloneDoesNot) {
    const double inf = std::numeric_limits<double>::infinity();
    EXPECT_EQ(source->secondsSinceLastKeyDown(), inf);
    EXPECT_EQ(source->secondsSinceLastMouseDown(PointerButton::left), inf);

    // Every modifier, then a click: the click's time comes on the same stream after the
    // modifiers', so once it is seen the modifiers have been looked at too.
    xdotool({"key", "Shift_L", "Control_L", "Alt_L", "Super_L", "Caps_Lock", "Caps_Lock", "click", "1"});
    ASSERT_TRUE(pumpUntil([&] { return std::isfinite(source->secondsSinceLastMouseDown(PointerButton::left)); }));
    EXPECT_EQ(source->secondsSinceLastKeyDown(), inf);
    EXPECT_EQ(source->secondsSinceLastMouseDown(PointerButton::right), inf);

    xdotool({"key", "a"});
    ASSERT_TRUE(pumpUntil([&] { return std::isfinite(source->secondsSinceLastKeyDown()); }));
    const double age = source->secondsSinceLastKeyDown();
    EXPECT_GE(age, 0);
    EXPECT_LT(age, 10);

    xdotool({"click", "3"});
    ASSERT_TRUE(pumpUntil([&] { return std::isfinite(source->secondsSinceLastMouseDown(PointerButton::right)); }));
}

TEST_F(X11WandInput, TheHeldModifierAndThePointerAreSeenAndChangesAreReported) {
    int modifierChanges = 0, moves = 0;
    auto subscription = source->addMonitor([&](const WandInputEvent& e) {
        if (e.kind == WandInputEvent::Kind::modifiersChanged) ++modifierChanges;
        if (e.kind == WandInputEvent::Kind::pointerMoved) ++moves;
    });
    ASSERT_TRUE(subscription);

    xdotool({"keydown", "Super_L"});
    ASSERT_TRUE(pumpUntil([&] { return modifierChanges >= 1; }));
    EXPECT_EQ(source->modifierFlags(), pointer::kCommand);
    xdotool({"keydown", "Shift_L"});
    ASSERT_TRUE(pumpUntil([&] { return modifierChanges >= 2; }));
    EXPECT_EQ(source->modifierFlags(), pointer::kCommand | pointer::kShift);
    xdotool({"keyup", "Shift_L", "keyup", "Super_L"});
    ASSERT_TRUE(pumpUntil([&] { return source->modifierFlags() == 0 && modifierChanges >= 4; }));

    // A device's motion (XTest; xdotool warps the pointer, which moves no device).
    desktop->movePointer(321, 123);
    ASSERT_TRUE(pumpUntil([&] { return moves >= 1; }));
    EXPECT_EQ(source->pointerLocation(), (Point{321, 123}));
}

// The wand asks for the modifiers 30 times a second while a hold may begin. Only key input
// changes them, so on a desktop left alone one question to the server answers them all.
TEST_F(X11WandInput, TheModifiersAreAskedOnceWhileNoKeyChangesThem) {
    double now = 0;
    pointer->followInput(*monitor, [&] { return now; });
    auto subscription = source->addMonitor([](const WandInputEvent&) {});
    ASSERT_TRUE(subscription);
    EXPECT_EQ(source->modifierFlags(), 0u);
    const auto asked = pointer->roundTrips();
    for (int poll = 0; poll < 60; ++poll) {
        now += 1.0 / 30;
        EXPECT_EQ(source->modifierFlags(), 0u);
    }
    EXPECT_EQ(pointer->roundTrips(), asked);

    xdotool({"keydown", "Shift_L"});
    ASSERT_TRUE(pumpUntil([&] { return source->modifierFlags() == pointer::kShift; }));
    xdotool({"keyup", "Shift_L"});
    ASSERT_TRUE(pumpUntil([&] { return source->modifierFlags() == 0u; }));
}

TEST(X11WandInputSource, UnavailableWithoutADisplay) {
    ManualRunLoop loop;
    X11PointerState pointer(":98765");
    X11GlobalPointerMonitor monitor(loop, ":98765", 0);
    X11WandInputSource source(pointer, monitor, ":98765");
    EXPECT_FALSE(source.available());
    EXPECT_FALSE(source.addMonitor([](const WandInputEvent&) {}));
    EXPECT_FALSE(source.pointerLocation());
    EXPECT_EQ(source.modifierFlags(), 0u);
    EXPECT_EQ(source.secondsSinceLastKeyDown(), std::numeric_limits<double>::infinity());
}

}  // namespace
