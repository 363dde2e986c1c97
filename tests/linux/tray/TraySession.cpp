#include "linux/tray/TraySession.hpp"

#include <gtest/gtest.h>

#include <QApplication>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <sys/types.h>

#include "support/privatedesktop/PrivateDesktop.hpp"

namespace nappaw::tray_testing {

namespace {
std::string& address() {
    static std::string value;
    return value;
}
std::string& chosenDisplay() {
    static std::string value;
    return value;
}

class TraySessionEnvironment final : public ::testing::Environment {
public:
    void SetUp() override {
        // A server of our own even when a shared one is named: a tray manager is a
        // display-wide selection, and other programs on a shared display must not see ours
        // (nor we theirs).
        std::string display;
        std::string why;
        desktop_ = testing::PrivateDesktop::start(testing::PrivateDesktop::Manager::none, &why);
        if (desktop_) {
            display = desktop_->display();
        } else if (const char* wanted = std::getenv("LUMARO_TEST_DISPLAY"); wanted && *wanted) {
            display = wanted;
        }
        // The tray is looked for on the session bus: ours alone, so no real host answers.
        if (FILE* out = popen("dbus-daemon --session --fork --print-address=1 --print-pid=1", "r")) {
            char line[512] = {};
            if (fgets(line, sizeof line, out)) {
                address() = line;
                while (!address().empty() && (address().back() == '\n' || address().back() == '\r')) {
                    address().pop_back();
                }
            }
            if (fgets(line, sizeof line, out)) busPid_ = static_cast<pid_t>(std::atol(line));
            pclose(out);
        }
        setenv("DBUS_SESSION_BUS_ADDRESS", address().c_str(), 1);
        unsetenv("DBUS_SYSTEM_BUS_ADDRESS");
        chosenDisplay() = display;
        if (!display.empty()) {
            setenv("QT_QPA_PLATFORM", "xcb", 1);
            setenv("DISPLAY", display.c_str(), 1);
        } else {
            setenv("QT_QPA_PLATFORM", "offscreen", 1);
        }
        static int argc = 1;
        static char name[] = "linux_tray_tests";
        static char* argv[] = {name, nullptr};
        app_ = std::make_unique<QApplication>(argc, argv);
    }
    void TearDown() override {
        app_.reset();
        if (busPid_ > 0) ::kill(busPid_, SIGTERM);
        desktop_.reset();
    }

private:
    std::unique_ptr<testing::PrivateDesktop> desktop_;
    std::unique_ptr<QApplication> app_;
    pid_t busPid_ = 0;
};

const auto* const kTraySessionEnvironment = ::testing::AddGlobalTestEnvironment(new TraySessionEnvironment);
}  // namespace

const std::string& busAddress() { return address(); }
const std::string& displayName() { return chosenDisplay(); }

}  // namespace nappaw::tray_testing
