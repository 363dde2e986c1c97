// The wand hold on the real X keyboard: a private Xvfb driven with xdotool under the wand
// monitor (virtual time for its timers, real time for the key ages). Alt held alone wakes
// the wand; Alt-C stays a shortcut.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "desktop_x11/PrivateDesktop.hpp"
#include "linux/X11GlobalPointerMonitor.hpp"
#include "linux/X11PointerState.hpp"
#include "linux/X11WandInputSource.hpp"
#include "platform/fake/ManualRunLoop.hpp"
#include "world/WandInputMonitor.hpp"

using namespace nappaw;
using nappaw::testing::PrivateDesktop;

namespace {

// Generous: a sanitizer build under load.
constexpr int kWaitRounds = 200;

class X11WandHold : public ::testing::Test {
protected:
    void SetUp() override {
        if (std::system("command -v xdotool >/dev/null 2>&1") != 0) GTEST_SKIP() << "xdotool is not installed";
        std::string why;
        desktop = PrivateDesktop::start(PrivateDesktop::Manager::none, &why);
        if (!desktop) GTEST_SKIP() << why;
        pointer = std::make_unique<X11PointerState>(desktop->display());
        monitor = std::make_unique<X11GlobalPointerMonitor>(loop, desktop->display(), 0);
        source = std::make_unique<X11WandInputSource>(*pointer, *monitor, desktop->display());
        ASSERT_TRUE(source->available());
    }

    void xdotool(std::vector<std::string> args) {
        args.insert(args.begin(), "xdotool");
        ASSERT_GT(desktop->spawn(args), 0);
    }

    // Runs the loop's posted work until pred holds or the rounds run out; never sleeps idle.
    bool pumpUntil(const std::function<bool()>& pred) {
        for (int i = 0; i < kWaitRounds && !pred(); ++i) {
            loop.waitForPost(0.1);
            loop.runPending();
        }
        return pred();
    }

    ManualRunLoop loop;
    std::unique_ptr<PrivateDesktop> desktop;
    std::unique_ptr<X11PointerState> pointer;
    std::unique_ptr<X11GlobalPointerMonitor> monitor;
    std::unique_ptr<X11WandInputSource> source;
};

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
