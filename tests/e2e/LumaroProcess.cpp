/*
 * Runs the application under test as a child process with its own home, session and log, and
 * reports how it ends. start() goes through prepareSession(), writeQuietDefaults() and launch(),
 * then opens a pidfd on which running(), stop() and waitForExit() poll. A positive pid_ means a
 * child that has not been reaped yet; waitForExit() resets it to -1, and only then will start()
 * launch again. runAnother() shares the home and the session but keeps its own pid, pidfd and log
 * file.
 */
#include "e2e/LumaroProcess.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <random>
#include <sstream>
#include <vector>

#include <nlohmann/json.hpp>

#include "support/BuildTree.hpp"

namespace nappaw::e2e {

namespace {

// The session bus this program was started with, read before any test changes it.
const std::optional<std::string> kInheritedBus = [] {
    const char* value = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    return value ? std::optional<std::string>(value) : std::nullopt;
}();

// The bus the test put in the environment for this start, if any.
std::optional<std::string> busGivenByTest() {
    const char* value = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    if (!value || !*value || (kInheritedBus && *kInheritedBus == value)) return std::nullopt;
    return std::string(value);
}

// A file that cannot be opened reads as an empty string, so log() before the first start gives "".
std::string readFile(const std::filesystem::path& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The app's reading of it (LUMARO_FESTIVAL_CALENDAR=off: no season from the date).
constexpr const char* kFestivalCalendarVariable = "LUMARO_FESTIVAL_CALENDAR";
constexpr const char* kOnboardingCompletedKey = "lumaro.mac.onboardingCompleted.v1";

}  // namespace

LumaroProcess::LumaroProcess(std::string display, Tray tray) : display_(std::move(display)), tray_(tray) {
    std::random_device rd;
    home_ = std::filesystem::temp_directory_path() / ("lumaro-e2e-" + std::to_string(rd()));
    std::filesystem::create_directories(home_ / "config" / "lumaro");
    std::filesystem::create_directories(home_ / "data");
    std::filesystem::create_directories(home_ / "cache");
    std::filesystem::create_directories(home_ / "runtime");
    // The XDG base directory specification asks for a runtime directory that only its owner can
    // access, hence mode 0700.
    std::filesystem::permissions(home_ / "runtime", std::filesystem::perms::owner_all);
    // writeQuietDefaults() adds its key beside this one; a scenario that replaces the file whole
    // drops this one, and a start does not write it again.
    std::ofstream(home_ / "config" / "lumaro" / "standard.json") << R"({"mac.wand.tutorialCompleted.v1": true})";
}

LumaroProcess::~LumaroProcess() {
    // After a reaped exit pid_ is -1, and kill(-1, SIGKILL) would hit every process the user may
    // signal.
    if (pid_ > 0) {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
    }
    if (pidfd_ >= 0) ::close(pidfd_);
    trayHost_.reset();
    bus_.reset();
    // The home goes last, when the app can no longer write to it; the error code keeps a failed
    // removal from throwing out of the destructor.
    std::error_code ignored;
    std::filesystem::remove_all(home_, ignored);
}

// Runs before each launch: an address or tray host already there is kept, and a part that failed
// is tried again next time. With a bus given by the test, bus_ stays null.
bool LumaroProcess::prepareSession() {
    if (busAddress_.empty()) {
        if (auto given = busGivenByTest()) {
            busAddress_ = *given;
        } else {
            bus_ = testing::PrivateSessionBus::start(&startFailure_);
            if (!bus_) return false;
            busAddress_ = bus_->address();
        }
    }
    if (tray_ == Tray::host && !trayHost_) {
        trayHost_ = testing::TestTrayHost::start(busAddress_, &startFailure_);
        if (!trayHost_) return false;
    }
    return true;
}

std::vector<std::string> LumaroProcess::environment() const {
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        const std::string entry = *e;
        const auto name = entry.substr(0, entry.find('='));
        // These are set anew below or must not reach the app: every inherited XDG_ name goes,
        // XDG_CURRENT_DESKTOP included, and QT_QPA_PLATFORM comes back only through
        // extraEnvironment_.
        if (name == "DISPLAY" || name == "HOME" || name.rfind("XDG_", 0) == 0 || name == "QT_QPA_PLATFORM" ||
            name == "LSAN_OPTIONS" || name == "DBUS_SESSION_BUS_ADDRESS" || name == kFestivalCalendarVariable)
            continue;
        env.push_back(entry);
    }
    // None at all for a start without a display.
    if (!display_.empty()) env.push_back("DISPLAY=" + display_);
    env.push_back("HOME=" + home_.string());
    env.push_back("XDG_CONFIG_HOME=" + (home_ / "config").string());
    env.push_back("XDG_DATA_HOME=" + (home_ / "data").string());
    env.push_back("XDG_CACHE_HOME=" + (home_ / "cache").string());
    env.push_back("XDG_RUNTIME_DIR=" + (home_ / "runtime").string());
    env.push_back("DBUS_SESSION_BUS_ADDRESS=" + busAddress_);
    // A sanitizer build reports leaks of its own code; those of system libraries are listed.
    env.push_back("LSAN_OPTIONS=suppressions=" LUMARO_TEST_DIR "/" + leakSuppressions_ + ":print_suppressions=0");
    if (festivalCalendar_ == FestivalCalendar::off) env.push_back(std::string(kFestivalCalendarVariable) + "=off");
    for (const auto& [name, value] : extraEnvironment_) {
        // The '=' belongs to the prefix, so replacing HOME leaves HOMEPAGE=x alone. When a name
        // was set twice, the later value wins.
        const std::string prefix = name + "=";
        std::erase_if(env, [&](const std::string& entry) { return entry.starts_with(prefix); });
        env.push_back(prefix + value);
    }
    return env;
}

pid_t LumaroProcess::launch(const std::filesystem::path& logPath) {
    // Built before fork: after it only exec-safe calls run.
    std::vector<std::string> env = environment();
    std::vector<char*> envp;
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::string binary = binary_.empty() ? testsupport::inBuildTree(LUMARO_BINARY_IN_TREE) : binary_.string();
    char* argv[] = {binary.data(), nullptr};
    const std::string log = logPath.string();

    const pid_t pid = ::fork();
    if (pid == 0) {
        const int out = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int devnull = ::open("/dev/null", O_RDONLY);
        ::dup2(devnull, 0);
        ::dup2(out, 1);
        ::dup2(out, 2);
        // Keeps the app from inheriting descriptors of the test, and closes out and devnull now
        // that 0, 1 and 2 are copies of them.
        for (int fd = 3; fd < 1024; ++fd) ::close(fd);
        ::execve(argv[0], argv, envp.data());
        ::_exit(127);
    }
    // A failed execve still gives the caller a valid pid; it shows later as exit code 127.
    return pid;
}

bool LumaroProcess::start() {
    // A restart keeps the home; the old run's pidfd goes.
    if (pid_ > 0) return false;
    if (pidfd_ >= 0) {
        ::close(pidfd_);
        pidfd_ = -1;
    }
    startFailure_.clear();
    if (!prepareSession()) return false;
    writeQuietDefaults();
    pid_ = launch(home_ / "lumaro.log");
    if (pid_ < 0) {
        startFailure_ = "fork failed";
        return false;
    }
    // The pid cannot have been reused by now: even a child that already exited stays a zombie
    // until this object reaps it.
    pidfd_ = static_cast<int>(::syscall(SYS_pidfd_open, pid_, 0));
    if (pidfd_ < 0) startFailure_ = "pidfd_open failed";
    return pidfd_ >= 0;
}

void LumaroProcess::writeQuietDefaults() {
    if (welcome_ == Welcome::pending) return;
    // Many scenarios write the suite whole before the start; a value they chose stays.
    const auto path = home_ / "config" / "lumaro" / "standard.json";
    nlohmann::json suite = nlohmann::json::object();
    if (std::filesystem::exists(path)) {
        suite = nlohmann::json::parse(readFile(path), nullptr, false);
        if (!suite.is_object()) return;  // the scenario's own bad file, left as it is
    }
    // Presence counts, not the value: a scenario's false stays false.
    if (suite.contains(kOnboardingCompletedKey)) return;
    suite[kOnboardingCompletedKey] = true;
    std::ofstream(path, std::ios::trunc) << suite.dump(2);
}

std::string LumaroProcess::log() const { return readFile(home_ / "lumaro.log"); }

std::optional<int> LumaroProcess::reap(pid_t pid, int pidfd, double timeoutSeconds) {
    pollfd p{pidfd, POLLIN, 0};
    // A pidfd becomes readable when its process exits. A timeout of 1.5 seconds becomes 1500 ms;
    // poll gives 0 when it runs out and -1 on an error.
    if (::poll(&p, 1, static_cast<int>(timeoutSeconds * 1000)) <= 0) return std::nullopt;
    int status = 0;
    if (::waitpid(pid, &status, 0) != pid) return std::nullopt;
    if (!WIFEXITED(status)) return std::nullopt;
    return WEXITSTATUS(status);
}

std::optional<int> LumaroProcess::stop(int signal, double timeoutSeconds) {
    if (pid_ <= 0) return std::nullopt;
    ::kill(pid_, signal);
    return waitForExit(timeoutSeconds);
}

bool LumaroProcess::running() const {
    if (pid_ <= 0) return false;
    pollfd p{pidfd_, POLLIN, 0};
    // A zero timeout only looks: 0 means not exited, 1 means exited, even while pid_ still awaits
    // reaping.
    return ::poll(&p, 1, 0) == 0;
}

std::optional<int> LumaroProcess::waitForExit(double timeoutSeconds) {
    if (pid_ <= 0) return std::nullopt;
    pollfd p{pidfd_, POLLIN, 0};
    // On a timeout pid_ stays set, so the caller can wait again or send a stronger signal through
    // stop().
    if (::poll(&p, 1, static_cast<int>(timeoutSeconds * 1000)) <= 0) return std::nullopt;
    int status = 0;
    if (::waitpid(pid_, &status, 0) != pid_) return std::nullopt;
    // Cleared before the status is examined, so that death by a signal also allows a restart.
    pid_ = -1;
    if (!WIFEXITED(status)) return std::nullopt;
    return WEXITSTATUS(status);
}

std::optional<int> LumaroProcess::runAnother(double timeoutSeconds, std::string* output) {
    if (!prepareSession()) return std::nullopt;
    const auto logPath = home_ / "lumaro-another.log";
    const pid_t pid = launch(logPath);
    if (pid < 0) return std::nullopt;
    const int pidfd = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
    std::optional<int> code;
    if (pidfd >= 0) {
        code = reap(pid, pidfd, timeoutSeconds);
        ::close(pidfd);
    }
    if (!code) {
        // Not reaped: it is still there (or the pidfd could not be had).
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
    }
    if (output) *output = readFile(logPath);
    return code;
}

}  // namespace nappaw::e2e
