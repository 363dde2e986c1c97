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
#include <utility>
#include <vector>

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
    // The first-run welcome: marked done in the standard suite at each start unless the
    // suite says otherwise, or left to the app (a scenario of the welcome itself).
    enum class Welcome { done, pending };
    // The festival decor the date brings (December's snow on this machine's clock): off, so a
    // scenario's screenshots show only what it put on the desktop (a den card's preview still
    // shows), or on as on a user's desktop.
    enum class FestivalCalendar { off, on };

    // A fresh home under the temporary folder with the wand tutorial marked seen; a quiet
    // desktop: the welcome done and no festival decor from the date. An empty display: the
    // app gets no DISPLAY.
    explicit LumaroProcess(std::string display, Tray tray = Tray::host);
    ~LumaroProcess();
    LumaroProcess(const LumaroProcess&) = delete;
    LumaroProcess& operator=(const LumaroProcess&) = delete;

    // The leak suppressions the app runs with in a sanitizer build (a file of this folder;
    // default lsan.supp), for the starts that follow.
    void setLeakSuppressions(std::string fileName) { leakSuppressions_ = std::move(fileName); }
    // For the starts that follow.
    void setWelcome(Welcome welcome) { welcome_ = welcome; }
    void setFestivalCalendar(FestivalCalendar calendar) { festivalCalendar_ = calendar; }
    // The program started (default: the build's lumaro).
    void setBinary(std::filesystem::path binary) { binary_ = std::move(binary); }
    // One more variable of the app's environment, set after (and over) the ones above.
    void setEnvironment(std::string name, std::string value) { extraEnvironment_.emplace_back(std::move(name), std::move(value)); }
    // The environment a start gives the app ("NAME=value" each), for other programs of its
    // session; its bus is there after the first start.
    std::vector<std::string> environment() const;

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
    Welcome welcome_ = Welcome::done;
    FestivalCalendar festivalCalendar_ = FestivalCalendar::off;
    std::filesystem::path binary_;
    std::vector<std::pair<std::string, std::string>> extraEnvironment_;
    bool prepareSession();
    // The quiet desktop's keys merged into the standard suite the test left, before a start.
    void writeQuietDefaults();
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
