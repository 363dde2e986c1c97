// The AT-SPI tree let go while libatspi waits on a bus that does not answer. The session
// bus's accessibility-bus name is held by a connection that reads and never replies, so
// the tree's thread waits in libatspi's connecting for libdbus's own timeout (25 s).
// Destroying the tree returns without waiting for that; once the silent owner leaves, the
// old thread ends by itself and a new tree gets its answer.
#include <gtest/gtest.h>

#include <dbus/dbus.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "linux/AtspiAccessibilityTree.hpp"
#include "support/TestTrayHost.hpp"

namespace nappaw {
namespace {

// Waits for what should come at once, generously for a loaded sanitizer build.
constexpr auto kBound = std::chrono::seconds(20);
// Destruction waits the tree's own moment for its thread, and not libdbus's 25 s.
const auto kStopBound = std::chrono::duration<double>(AtspiAccessibilityTree::kStopWaitSeconds) + std::chrono::seconds(6);
// The name libatspi asks on the session bus for the accessibility bus's address.
constexpr const char* kA11yBusName = "org.a11y.Bus";

struct Flag {
    std::mutex mutex;
    std::condition_variable changed;
    bool set = false;
    void raise() {
        std::lock_guard lock(mutex);
        set = true;
        changed.notify_all();
    }
    template <typename Duration>
    bool waitFor(Duration limit) {
        std::unique_lock lock(mutex);
        return changed.wait_for(lock, limit, [&] { return set; });
    }
};

// A connection on the bus that owns `name`, reads what is sent to it and never replies.
class SilentOwner {
public:
    SilentOwner(const std::string& address, const char* name) {
        DBusError error;
        dbus_error_init(&error);
        connection_ = dbus_connection_open_private(address.c_str(), &error);
        if (connection_ && dbus_bus_register(connection_, &error)) {
            owned_ = dbus_bus_request_name(connection_, name, DBUS_NAME_FLAG_DO_NOT_QUEUE, &error) ==
                     DBUS_REQUEST_NAME_REPLY_PRIMARY_OWNER;
        }
        if (dbus_error_is_set(&error)) {
            failure_ = std::string(error.name) + ": " + (error.message ? error.message : "");
            dbus_error_free(&error);
        }
    }
    ~SilentOwner() { leave(); }
    SilentOwner(const SilentOwner&) = delete;
    SilentOwner& operator=(const SilentOwner&) = delete;

    bool owns() const { return owned_; }
    const std::string& failure() const { return failure_; }

    // Reads until a method call `member` arrived (left unanswered), or the limit passed.
    bool waitForCall(const char* member, std::chrono::steady_clock::duration limit) {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        while (connection_ && std::chrono::steady_clock::now() < deadline) {
            dbus_connection_read_write(connection_, 100);
            while (DBusMessage* message = dbus_connection_pop_message(connection_)) {
                const bool wanted = dbus_message_get_type(message) == DBUS_MESSAGE_TYPE_METHOD_CALL &&
                                    dbus_message_get_member(message) &&
                                    std::strcmp(dbus_message_get_member(message), member) == 0;
                dbus_message_unref(message);
                if (wanted) return true;
            }
        }
        return false;
    }

    // Leaves the bus: the daemon answers the calls it left open with an error.
    void leave() {
        if (!connection_) return;
        dbus_connection_close(connection_);
        dbus_connection_unref(connection_);
        connection_ = nullptr;
    }

private:
    DBusConnection* connection_ = nullptr;
    bool owned_ = false;
    std::string failure_;
};

TEST(AtspiStop, DestroyingDoesNotWaitForABusThatDoesNotAnswer) {
    std::string why;
    auto bus = testing::PrivateSessionBus::start(&why);
    if (!bus) GTEST_SKIP() << why;
    SilentOwner silent(bus->address(), kA11yBusName);
    ASSERT_TRUE(silent.owns()) << silent.failure();
    ::setenv("DBUS_SESSION_BUS_ADDRESS", bus->address().c_str(), 1);
    ::unsetenv("AT_SPI_BUS_ADDRESS");
    ::unsetenv("DISPLAY");  // no X root to fall back to

    auto tree = std::make_unique<AtspiAccessibilityTree>(AtspiAccessibilityTree::Options{});
    ASSERT_TRUE(silent.waitForCall("GetAddress", kBound)) << "libatspi never asked for the accessibility bus";
    EXPECT_FALSE(tree->connectionTried()) << "the silent owner has not answered";

    // Destroyed on a thread of its own, so a destructor that waited fails the bound rather
    // than hang the test.
    Flag destroyed;
    std::thread ender([&] {
        tree.reset();
        destroyed.raise();
    });
    EXPECT_TRUE(destroyed.waitFor(kStopBound)) << "destruction waited for the silent bus";

    // The owner leaves: the old thread's call fails and it ends; a new tree then connects
    // (to nothing: no accessibility bus here) and answers.
    silent.leave();
    ender.join();
    auto again = std::make_unique<AtspiAccessibilityTree>(AtspiAccessibilityTree::Options{});
    Flag answered;
    bool available = true;
    std::thread asker([&] {
        available = again->waitForConnection(60);
        answered.raise();
    });
    EXPECT_TRUE(answered.waitFor(kBound)) << "a new tree waited on the old one for good";
    asker.join();
    EXPECT_FALSE(available);
    again.reset();
}

}  // namespace
}  // namespace nappaw
