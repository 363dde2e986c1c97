#pragma once
// The start every end-to-end fixture shares: the tools it needs checked, a private desktop
// (Xvfb with openbox and, unless asked otherwise, xcompmgr) and the real lumaro on it with
// a fresh temporary home, a session bus of its own and (unless asked otherwise) a panel's
// tray there, waited for until its panel window is managed.
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "support/privatedesktop/PrivateDesktop.hpp"
#include "e2e/LumaroProcess.hpp"

namespace nappaw::e2e {

struct DesktopSessionPlan {
    enum class Pointer { xdotool, none };
    enum class Compositor { xcompmgr, none };
    using Tray = LumaroProcess::Tray;
    Pointer pointer = Pointer::xdotool;
    Compositor compositor = Compositor::xcompmgr;
    // With a tray host the tray icon goes there; without, the app shows its tray window.
    Tray tray = Tray::host;
    // Set in the app's environment for its start (name, value).
    std::vector<std::pair<std::string, std::string>> environment;
    // Runs on the app's fresh home before it starts (saved settings, for one).
    std::function<void(LumaroProcess&)> prepare;
};

// Fills desktop and lumaro. A missing tool or desktop skips the test (GTEST_SKIP); a start
// that fails is a fatal failure. Callers return when IsSkipped() || HasFatalFailure().
void startDesktopSession(const DesktopSessionPlan& plan, std::unique_ptr<testing::PrivateDesktop>& desktop,
                         std::unique_ptr<LumaroProcess>& lumaro);

// Starts (or starts again, in the same home) the app with the plan's environment and waits
// for its panel window; a fatal failure when it does not come.
void startLumaroOn(testing::PrivateDesktop& desktop, LumaroProcess& lumaro, const DesktopSessionPlan& plan);

}  // namespace nappaw::e2e
