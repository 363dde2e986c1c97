#pragma once
// The real lumaro, started on a private desktop with a temporary HOME and XDG folders, its
// output kept in a log file; waited on through a pidfd, never by sleeping.
//
// The app meets a desktop session: a session bus and, unless the test says otherwise, a
// panel's tray on it (tests/support/TestTrayHost). The bus is its own (dbus-daemon, one per
// app: apps run side by side never meet), except where the test put one in the environment
// for the start (its accessibility desktop's); the one this program inherited (a
// developer's login session, where the real tray and a running lumaro would answer) is
// never handed down. Bus and tray are started at the first start and kept for restarts.
#include <sys/types.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "support/TestTrayHost.hpp"

namespace nappaw::e2e {

// Long enough for a sanitizer build to start, draw and leave, and to play one act.
inline constexpr double kStartSeconds = 60;
inline constexpr double kActSeconds = 20;

class LumaroProcess {
public:
    enum class Tray {
        host,  // a status-notifier watcher with a host: the tray icon shows in it
        none,  // no tray at all: the app falls back to its tray window
    };

    // A fresh home under the temporary folder with the wand tutorial marked seen.
    explicit LumaroProcess(std::string display, Tray tray = Tray::host);
    ~LumaroProcess();
    LumaroProcess(const LumaroProcess&) = delete;
    LumaroProcess& operator=(const LumaroProcess&) = delete;

    // The leak suppressions the app runs with in a sanitizer build (a file of this folder;
    // default lsan.supp), for the starts that follow.
    void setLeakSuppressions(std::string fileName) { leakSuppressions_ = std::move(fileName); }

    // Also after stop(): a restart in the same home, with what the last run saved. False
    // while a run is still going.
    bool start();
    // Why the last start() failed (the session bus or the tray could not be had).
    const std::string& startFailure() const { return startFailure_; }
    pid_t pid() const { return pid_; }
    // DBUS_SESSION_BUS_ADDRESS of the app (after the first start).
    const std::string& busAddress() const { return busAddress_; }
    const std::filesystem::path& home() const { return home_; }
    std::string log() const;

    // Sends the signal and waits for the exit; the exit code, or none when it did not exit
    // in time or died of a signal.
    std::optional<int> stop(int signal, double timeoutSeconds);
    // Waits for the running app to leave by itself (Ctrl+Q, for one); its exit code, or
    // none when it did not exit in time or died of a signal.
    std::optional<int> waitForExit(double timeoutSeconds);
    // Whether the app started is still there (it may have left or died without being reaped).
    bool running() const;

    // Starts one more lumaro in the same home, on the same display and bus, while this one
    // may still run, and waits for it to leave; its exit code (none: it did not leave in
    // time and was killed, or died of a signal) and what it printed in *output.
    std::optional<int> runAnother(double timeoutSeconds, std::string* output);

private:
    std::string leakSuppressions_ = "lsan.supp";
    bool prepareSession();
    // Forks and execs lumaro with the session's environment, its output in logPath.
    pid_t launch(const std::filesystem::path& logPath);
    // Waits on the pidfd for pid's exit and reaps it.
    static std::optional<int> reap(pid_t pid, int pidfd, double timeoutSeconds);

    std::string display_;
    Tray tray_;
    std::filesystem::path home_;
    // Ended after the app, the tray before its bus.
    std::unique_ptr<testing::PrivateSessionBus> bus_;
    std::unique_ptr<testing::TestTrayHost> trayHost_;
    std::string busAddress_;
    std::string startFailure_;
    pid_t pid_ = -1;
    int pidfd_ = -1;
};

}  // namespace nappaw::e2e
