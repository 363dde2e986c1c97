// The reduce-motion preference followed live from a real settings manager (xsettingsd)
// on a private Xvfb: its value, a changed value after it reloads, its going and coming.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>

#include "support/privatedesktop/PrivateDesktop.hpp"
#include "support/privatedesktop/PumpLoop.hpp"
#include "linux/X11ReduceMotionSetting.hpp"
#include "platform/fake/ManualRunLoop.hpp"

using namespace nappaw;
using nappaw::testing::PrivateDesktop;
using nappaw::testing::pumpUntil;

TEST(X11ReduceMotionSetting, FollowsTheSettingsManager) {
    if (std::system("command -v xsettingsd >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "xsettingsd is not installed (scripts/setup installs it)";
    std::string why;
    auto desktop = PrivateDesktop::start(PrivateDesktop::Manager::none, &why);
    if (!desktop) GTEST_SKIP() << why;

    const auto dir = std::filesystem::temp_directory_path() / ("lumaro-xsettings-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const auto config = (dir / "xsettingsd.conf").string();
    auto write = [&](const char* text) {
        std::ofstream(config, std::ios::trunc) << text;
    };

    ManualRunLoop loop;
    X11ReduceMotionSetting setting(loop, desktop->display());
    EXPECT_FALSE(setting.reduceMotion().value());  // no settings manager: off
    std::vector<bool> seen;
    auto subscription = setting.reduceMotion().subscribe([&](bool v) { seen.push_back(v); });

    write("Net/ThemeName \"Adwaita\"\nNet/EnableAnimations 0\n");
    pid_t manager = desktop->spawn({"xsettingsd", "-c", config});
    EXPECT_TRUE(pumpUntil(loop, [&] { return setting.reduceMotion().value(); }));

    // xsettingsd only notices a reload signal that arrives while it waits for X events,
    // so a signal sent while it is busy is lost: the wait repeats it. A repeated signal that
    // lands while it is still setting its handler up again ends it instead; then a new
    // manager reads the file (the setting goes absent for a moment, which reads as off).
    auto reload = [&] {
        int status = 0;
        if (::waitpid(manager, &status, WNOHANG) == manager) {
            desktop->kill(manager, SIGKILL);  // already gone: only forget it
            manager = desktop->spawn({"xsettingsd", "-c", config});
            return;
        }
        desktop->kill(manager, SIGHUP);
    };
    write("Net/ThemeName \"Adwaita\"\nNet/EnableAnimations 1\n");
    EXPECT_TRUE(pumpUntil(loop, [&] { return !setting.reduceMotion().value(); }, reload));

    write("Net/EnableAnimations 0\n");
    EXPECT_TRUE(pumpUntil(loop, [&] { return setting.reduceMotion().value(); }, reload));

    desktop->kill(manager, SIGTERM);  // the manager goes: the setting is absent again
    EXPECT_TRUE(pumpUntil(loop, [&] { return !setting.reduceMotion().value(); }));

    manager = desktop->spawn({"xsettingsd", "-c", config});  // and comes back
    EXPECT_TRUE(pumpUntil(loop, [&] { return setting.reduceMotion().value(); }));
    EXPECT_EQ(seen, (std::vector<bool>{true, false, true, false, true}));

    // A new reader starts from the value in force.
    X11ReduceMotionSetting later(loop, desktop->display());
    EXPECT_TRUE(later.reduceMotion().value());
    std::filesystem::remove_all(dir);
}

TEST(X11ReduceMotionSetting, OffWithoutADisplay) {
    ManualRunLoop loop;
    X11ReduceMotionSetting setting(loop, ":98765");
    EXPECT_FALSE(setting.reduceMotion().value());
}
