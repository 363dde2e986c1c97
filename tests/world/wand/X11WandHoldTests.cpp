// The wand hold on the real X keyboard: a private Xvfb driven with xdotool under the wand
// monitor (virtual time for its timers, real time for the key ages). Alt held alone wakes
// the wand; Alt-C stays a shortcut.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "support/privatedesktop/PrivateDesktop.hpp"
#include "support/privatedesktop/X11WandFixture.hpp"
#include "linux/X11GlobalPointerMonitor.hpp"
#include "linux/X11PointerState.hpp"
#include "linux/X11WandInputSource.hpp"
#include "platform/fake/ManualRunLoop.hpp"
#include "world/WandInputMonitor.hpp"

using namespace nappaw;
using nappaw::testing::PrivateDesktop;

namespace {

class X11WandHold : public nappaw::testing::X11WandFixture {};

TEST_F(X11WandHold, TheMonitorWakesTheWandForAltHeldAloneButNotForAShortcut) {
    WandInputMonitor wand(loop, source.get(), nullptr);
    int changes = 0;
    wand.onMouseOrFlagsChanged = [&] { ++changes; };
    wand.start();

    // Alt alone: first seen through the XKB change, held once 0.3 s (virtual) have passed.
    xdotool({"keydown", "Alt_L"});
    ASSERT_TRUE(pumpUntil([&] { return wand.modifierPressedSince().has_value(); }));
    loop.advance(0.32);
    EXPECT_TRUE(wand.isModifierHeld().value());
    EXPECT_GE(changes, 1);
    xdotool({"keyup", "Alt_L"});
    ASSERT_TRUE(pumpUntil([&] { return !wand.isModifierHeld().value(); }));

    // Alt-C: the key goes down during the hold, so it stays a shortcut.
    xdotool({"keydown", "Alt_L"});
    ASSERT_TRUE(pumpUntil([&] { return wand.modifierPressedSince().has_value(); }));
    const double before = source->secondsSinceLastKeyDown();
    xdotool({"key", "c"});
    ASSERT_TRUE(pumpUntil([&] { return source->secondsSinceLastKeyDown() < before; }));
    loop.advance(0.32);
    EXPECT_FALSE(wand.isModifierHeld().value());
    EXPECT_TRUE(wand.modifierSuppressedByShortcut());
    loop.advance(2);
    EXPECT_FALSE(wand.isModifierHeld().value());
    xdotool({"keyup", "Alt_L"});
    ASSERT_TRUE(pumpUntil([&] { return !wand.modifierSuppressedByShortcut(); }));
    wand.stop();
}

}  // namespace
