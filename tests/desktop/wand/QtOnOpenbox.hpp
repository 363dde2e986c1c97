#pragma once
// A private Xvfb under openbox with Qt's xcb platform on it, as on the user's desktop, for
// the suites that show real windows; skipped where no private desktop can start.
#include <gtest/gtest.h>

#include <QApplication>
#include <QByteArray>
#include <QCoreApplication>

#include <functional>
#include <memory>
#include <string>

#include "support/privatedesktop/PrivateDesktop.hpp"

namespace nappaw::test {

using nappaw::testing::PrivateDesktop;

class QtOnOpenbox : public ::testing::Test {
protected:
    void SetUp() override {
        std::string why;
        desktop = PrivateDesktop::start(PrivateDesktop::Manager::openbox, &why);
        if (!desktop) GTEST_SKIP() << why;
        // Qt on the real X server, not the offscreen platform.
        qputenv("QT_QPA_PLATFORM", "xcb");
        qputenv("DISPLAY", QByteArray::fromStdString(desktop->display()));
        static int argc = 1;
        static char name[] = "wandviews_x11_tests";
        static char* argv[] = {name, nullptr};
        app = std::make_unique<QApplication>(argc, argv);
    }
    // A suite's own objects go first (in its TearDown, before this one's).
    void TearDown() override {
        app.reset();
        desktop.reset();
    }

    // Runs Qt's and the test connection's events until pred holds (about ten seconds at most).
    bool until(const std::function<bool()>& pred) {
        for (int i = 0; i < 500; ++i) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
            if (desktop->waitFor(pred, 0.02)) return true;
        }
        return pred();
    }

    std::unique_ptr<PrivateDesktop> desktop;
    std::unique_ptr<QApplication> app;
};

}  // namespace nappaw::test
