/*
 * Brings up a private desktop, an optional compositor and then the app, in that order, since each
 * step needs the one before. Whatever exists when a step skips or fails stays in the caller's
 * pointers.
 */
#include "e2e/DesktopSession.hpp"

#include <gtest/gtest.h>

#include <stdlib.h>

#include <cstdlib>
#include <optional>

#include "e2e/DesktopChecks.hpp"
#include "support/ScopedEnvironment.hpp"

namespace nappaw::e2e {

namespace {

bool installed(const char* program) {
    return std::system((std::string("command -v ") + program + " >/dev/null 2>&1").c_str()) == 0;
}

}  // namespace

void startLumaroOn(testing::PrivateDesktop& desktop, LumaroProcess& lumaro, const DesktopSessionPlan& plan) {
    {
        // Held by pointer so the vector can grow without moving a guard; the block's end destroys
        // them all, before the wait for the window.
        std::vector<std::unique_ptr<testing::ScopedEnvironment>> environment;
        for (const auto& [name, value] : plan.environment)
            environment.push_back(std::make_unique<testing::ScopedEnvironment>(name, value));
        ASSERT_TRUE(lumaro.start()) << lumaro.startFailure();
    }
    ASSERT_TRUE(waitUntil(desktop, [&] { return windowOfProcess(desktop, lumaro.pid()) != 0; }, kStartSeconds))
        << "no panel window\n" << lumaro.log();
}

void startDesktopSession(const DesktopSessionPlan& plan, std::unique_ptr<testing::PrivateDesktop>& desktop,
                         std::unique_ptr<LumaroProcess>& lumaro) {
    if (plan.pointer == DesktopSessionPlan::Pointer::xdotool && !installed("xdotool"))
        GTEST_SKIP() << "xdotool is not installed";
    if (plan.compositor == DesktopSessionPlan::Compositor::xcompmgr && !installed("xcompmgr"))
        GTEST_SKIP() << "xcompmgr is not installed";
    std::string why;
    desktop = testing::PrivateDesktop::start(testing::PrivateDesktop::Manager::openbox, &why);
    // This skip leaves desktop null and lumaro untouched, so a fixture's teardown must check both.
    if (!desktop) GTEST_SKIP() << why;
    if (plan.compositor == DesktopSessionPlan::Compositor::xcompmgr) {
        desktop->spawn({"xcompmgr"});
        ASSERT_TRUE(waitUntil(*desktop, [&] { return compositorRunning(*desktop); }, kActSeconds))
            << "xcompmgr did not start";
    }
    lumaro = std::make_unique<LumaroProcess>(desktop->display(), plan.tray);
    // Runs here and not in startLumaroOn, so a test that restarts the app through that function
    // keeps the settings the first run saved.
    if (plan.prepare) plan.prepare(*lumaro);
    startLumaroOn(*desktop, *lumaro, plan);
}

}  // namespace nappaw::e2e
