// The AT-SPI tree connects on its own thread: the constructor returns while the bus has
// not answered yet, work submitted meanwhile waits on the thread and runs once the
// connection was tried. The "bus" here is a socket that listens and never answers, so the
// connection hangs until the test closes it. Its own program: libatspi keeps one
// connection per process.
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "linux/AtspiAccessibilityTree.hpp"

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
