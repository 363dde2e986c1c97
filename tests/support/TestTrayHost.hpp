#pragma once
// What an end-to-end test starts beside the app so that the app meets a desktop session:
// a session bus of its own (dbus-daemon), and on a bus the tray of a desktop panel
// (lumaro_test_tray_host: a status-notifier watcher with a host registered). Both are
// child processes that end with their owner, or with the test program when that dies
// first; starting waits for their own word that they are ready, never a fixed time.
#include <sys/types.h>

#include <memory>
#include <string>

namespace nappaw::testing {

// A private session bus.
class PrivateSessionBus {
public:
    // nullptr with *why set when dbus-daemon is missing or did not come up in time.
    static std::unique_ptr<PrivateSessionBus> start(std::string* why);
    ~PrivateSessionBus();
    PrivateSessionBus(const PrivateSessionBus&) = delete;
    PrivateSessionBus& operator=(const PrivateSessionBus&) = delete;

    // The address programs find it by (DBUS_SESSION_BUS_ADDRESS).
    const std::string& address() const { return address_; }

private:
    PrivateSessionBus() = default;
    std::string address_;
    pid_t pid_ = -1;
};

// The test tray host on the bus at `busAddress`.
class TestTrayHost {
public:
    // nullptr with *why set when the program could not start or reach the bus. When a
    // watcher already serves the bus (a second app on a test's shared bus), that one is
    // left to serve and the value holds no process.
    static std::unique_ptr<TestTrayHost> start(const std::string& busAddress, std::string* why);
    ~TestTrayHost();
    TestTrayHost(const TestTrayHost&) = delete;
    TestTrayHost& operator=(const TestTrayHost&) = delete;

    pid_t pid() const { return pid_; }

private:
    TestTrayHost() = default;
    pid_t pid_ = -1;
};

}  // namespace nappaw::testing
