#pragma once
// The wand's X11 input on a private Xvfb driven with xdotool: the pointer query, the
// desktop-wide monitor and the wand source, with the main actor's loop in virtual time.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "support/privatedesktop/PrivateDesktop.hpp"
#include "linux/X11GlobalPointerMonitor.hpp"
#include "linux/X11PointerState.hpp"
#include "linux/X11WandInputSource.hpp"
#include "platform/fake/ManualRunLoop.hpp"

namespace nappaw::testing {

class X11WandFixture : public ::testing::Test {
protected:
    // Generous: a sanitizer build under load.
    static constexpr int kWaitRounds = 200;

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

    // xdotool with its arguments, on the private desktop.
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

}  // namespace nappaw::testing
