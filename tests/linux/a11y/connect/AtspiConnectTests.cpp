// The AT-SPI tree connects on its own thread: the constructor returns while the bus has
// not answered yet, work submitted meanwhile waits on the thread and runs once the
// connection was tried. The "bus" here is a socket that listens and never answers, so the
// connection hangs until the test closes it; and one that takes the connection and never
// answers, while the scans run on the main actor. Its own program: libatspi keeps one
// connection per process.
#include <gtest/gtest.h>

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <dbus/dbus.h>

#include "base/Published.hpp"
#include "desktopplay/scan/MacAXDesktopScanner.hpp"
#include "linux/AtspiAccessibilityTree.hpp"
#include "linux/QtRunLoop.hpp"
#include "platform/fake/FakeAccessibilityPermission.hpp"
#include "platform/fake/FakeWindowList.hpp"
#include "webplay/scan/MacWebElementScanner.hpp"
#include "support/AcceptingSilentBus.hpp"
#include "support/LoopbackServer.hpp"
#include "support/PrivateSessionBus.hpp"

namespace nappaw {
namespace {

constexpr auto kBound = std::chrono::seconds(20);

struct Flag {
    std::mutex mutex;
    std::condition_variable changed;
    bool set = false;
    void raise() {
        std::lock_guard lock(mutex);
        set = true;
        changed.notify_all();
    }
    bool waitFor(std::chrono::steady_clock::duration limit) {
        std::unique_lock lock(mutex);
        return changed.wait_for(lock, limit, [&] { return set; });
    }
    bool isSet() {
        std::lock_guard lock(mutex);
        return set;
    }
};

TEST(AtspiConnect, TheConstructorDoesNotWaitForTheBus) {
    // A bus that never answers: it listens, and nobody accepts.
    char dir[] = "/tmp/lumaro-silent-bus-XXXXXX";
    ASSERT_NE(::mkdtemp(dir), nullptr);
    const std::string path = std::string(dir) + "/bus";
    const int listener = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(listener, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path.c_str(), sizeof(address.sun_path) - 1);
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
    ASSERT_EQ(::listen(listener, 8), 0);
    ::setenv("AT_SPI_BUS_ADDRESS", ("unix:path=" + path).c_str(), 1);
    ::setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/lumaro-no-session-bus", 1);
    ::unsetenv("DISPLAY");

    // Made on a thread of its own, so a constructor that waited would fail the bound
    // rather than hang the test.
    std::unique_ptr<AtspiAccessibilityTree> tree;
    Flag constructed;
    std::thread maker([&] {
        tree = std::make_unique<AtspiAccessibilityTree>(AtspiAccessibilityTree::Options{});
        constructed.raise();
    });
    const bool returned = constructed.waitFor(kBound);
    EXPECT_TRUE(returned) << "the constructor waited for the bus";
    Flag ran;
    Flag answered;
    std::atomic<bool> available{true};
    std::thread asker;
    if (returned) {
        EXPECT_FALSE(tree->connectionTried()) << "the silent bus has not answered";
        // Asked on a thread of its own, so an answer that waited for the bus fails the
        // bound rather than hanging the test; the scans ask this on the main actor.
        asker = std::thread([&] {
            available = tree->available();
            answered.raise();
        });
        EXPECT_TRUE(answered.waitFor(std::chrono::seconds(2))) << "available() waited for the silent bus";
        EXPECT_FALSE(answered.isSet() && available) << "no bus yet: not available";
        EXPECT_FALSE(tree->connectionTried());

        tree->submit([&] { ran.raise(); });
        EXPECT_FALSE(ran.isSet()) << "work waits until the connection was tried";
    }

    ::close(listener);  // the bus goes away: the connection fails
    maker.join();
    if (asker.joinable()) asker.join();
    ASSERT_TRUE(tree);
    EXPECT_TRUE(ran.waitFor(kBound)) << "work submitted while connecting runs afterwards";
    EXPECT_FALSE(tree->available());
    EXPECT_TRUE(tree->connectionTried());
    tree.reset();
    ::unlink(path.c_str());
    ::rmdir(dir);
}

using testing::AcceptingSilentBus;

// A bus that takes the connection and never answers is found out within the probe's time,
// before libatspi registers with it (which holds a lock of libdbus that every other D-Bus
// connection of the process waits for).
TEST(AtspiConnect, ABusThatNeverAnswersIsFoundOutWithinTheProbesTime) {
    AcceptingSilentBus bus;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(AtspiAccessibilityTree::busAnswers(bus.address(), 0.3));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    EXPECT_FALSE(AtspiAccessibilityTree::busAnswers("unix:path=/nonexistent/lumaro-no-bus", 0.3));
    EXPECT_TRUE(AtspiAccessibilityTree::busAnswers("tcp:host=localhost,port=1", 0.3)) << "left to libatspi";
}

// While the tree meets a silent bus, the process's other D-Bus connections (Qt's, made on
// the main actor) register with their buses at once: libdbus registers under one lock of
// the whole process, which the tree never holds waiting on a bus that does not answer.
TEST(AtspiConnect, OtherConnectionsRegisterWhileTheTreeMeetsASilentBus) {
    test::PrivateSessionBus session;
    ASSERT_FALSE(session.address().empty()) << "no dbus-daemon";
    AcceptingSilentBus bus;
    ::setenv("AT_SPI_BUS_ADDRESS", bus.address().c_str(), 1);
    ::setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/lumaro-no-session-bus", 1);
    ::unsetenv("DISPLAY");
    auto tree = std::make_unique<AtspiAccessibilityTree>(AtspiAccessibilityTree::Options{});
    ASSERT_TRUE(bus.waitForWords(kBound)) << "the tree never spoke to the bus";
    // A registration stuck behind the tree would wait for libdbus's own time-out: a bound.
    std::mutex m;
    std::condition_variable cv;
    bool done = false;
    std::thread watchdog([&] {
        std::unique_lock lock(m);
        if (!cv.wait_for(lock, kBound, [&] { return done; })) bus.close();
    });
    const auto start = std::chrono::steady_clock::now();
    DBusError error;
    dbus_error_init(&error);
    DBusConnection* other = dbus_connection_open_private(session.address().c_str(), &error);
    const bool registered = other && dbus_bus_register(other, &error);
    const auto took = std::chrono::steady_clock::now() - start;
    if (dbus_error_is_set(&error)) dbus_error_free(&error);
    if (other) {
        dbus_connection_close(other);
        dbus_connection_unref(other);
    }
    {
        std::lock_guard lock(m);
        done = true;
        cv.notify_all();
    }
    watchdog.join();
    EXPECT_TRUE(registered);
    EXPECT_LT(took, std::chrono::seconds(1)) << "the registration waited for the tree's silent bus";
    bus.close();
    tree.reset();
}

// The scans asked on the main actor while the bus is silent answer at once, empty, and the
// main actor's frames (a 60 Hz timer on the app's run loop, as the motion loop's) keep
// their pace.
TEST(AtspiConnect, ScansOnABusThatNeverAnswersLeaveTheFramesInPace) {
    AcceptingSilentBus bus;
    ::setenv("AT_SPI_BUS_ADDRESS", bus.address().c_str(), 1);
    ::setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/lumaro-no-session-bus", 1);
    ::unsetenv("DISPLAY");
    testing::ensureQtApplication();
    QtRunLoop loop;
    auto tree = std::make_unique<AtspiAccessibilityTree>(AtspiAccessibilityTree::Options{});
    ASSERT_TRUE(bus.waitForConnection(kBound)) << "libatspi never came to the bus";
    // A main actor stuck on the bus would never get here to hang up: a bound of its own.
    std::mutex m;
    std::condition_variable cv;
    bool done = false;
    std::thread watchdog([&] {
        std::unique_lock lock(m);
        if (!cv.wait_for(lock, kBound, [&] { return done; })) bus.close();
    });
    {
        Published<bool> granted{true};
        MacAXDesktopScanner scanner(loop, *tree, granted);
        FakeWindowList windowList;
        FakeAccessibilityPermission permission(true, true);
        MacWebElementScanner webScanner(loop, *tree, windowList, permission, static_cast<std::int32_t>(::getpid()));
        const MacDirectRowLiveProbe probe(*tree, std::make_shared<std::atomic<bool>>(true), AccessibleElement{1},
                                          std::nullopt, 100);
        std::optional<double> last;
        double longestGap = 0;
        int frames = 0;
        const TimerHandle timer = loop.scheduleRepeating(1.0 / 60, [&] {
            const double now = loop.uptimeSeconds();
            if (last) longestGap = std::max(longestGap, now - *last);
            last = now;
            ++frames;
            // What the world asks of the scanners on its frames.
            EXPECT_FALSE(scanner.trusted());
            webScanner.probeSelectionGeometryOnly(PlaygroundQuartzSpace{}, [](MacWebSelectionProbeResult) {});
            EXPECT_EQ(probe.currentTopQuartz(), MacDirectRowTopReading::gone());
            scanner.scanWindowUiSurfaces(4242, Rect{0, 0, 800, 600}, PlaygroundQuartzSpace{},
                                         [](MacDirectWindowUiScan) {});
        });
        EXPECT_TRUE(testing::runEventLoopUntil([&] { return frames >= 30; }, 20000));
        EXPECT_LE(longestGap, 0.25) << "a frame waited for the bus";
    }
    {
        std::lock_guard lock(m);
        done = true;
        cv.notify_all();
    }
    watchdog.join();
    bus.close();
    tree.reset();
}

TEST(AtspiConnect, DestroyedWhileConnectingEndsCleanly) {
    char dir[] = "/tmp/lumaro-silent-bus-XXXXXX";
    ASSERT_NE(::mkdtemp(dir), nullptr);
    const std::string path = std::string(dir) + "/bus";
    const int listener = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(listener, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path.c_str(), sizeof(address.sun_path) - 1);
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
    ASSERT_EQ(::listen(listener, 8), 0);
    ::setenv("AT_SPI_BUS_ADDRESS", ("unix:path=" + path).c_str(), 1);

    auto tree = std::make_unique<AtspiAccessibilityTree>(AtspiAccessibilityTree::Options{});
    tree->submit([] {});
    // Destroyed on a thread while the bus is silent; closing the bus lets it finish.
    Flag destroyed;
    std::thread ender([&] {
        tree.reset();
        destroyed.raise();
    });
    ::close(listener);
    EXPECT_TRUE(destroyed.waitFor(kBound));
    ender.join();
    ::unlink(path.c_str());
    ::rmdir(dir);
}

}  // namespace
}  // namespace nappaw
