/*
 * Runs weston as a child process and reports it started only when a client could connect: its log
 * names the Xwayland display and its Wayland socket accepts a connection. The child's stdout and
 * stderr share one pipe, which readOutput drains into log_; launch searches that text for the
 * display, and failure messages quote it. The object owns process, pipe, folder and outer Xvfb,
 * and its destructor also cleans up after a launch that stopped halfway.
 */
#include "e2e/WestonDesktop.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <vector>

namespace nappaw::e2e {

namespace {

using Clock = std::chrono::steady_clock;

// Weston and its Xwayland are up in well under a second; a loaded machine gets ample time.
constexpr double kWestonStartSeconds = 30;
// The socket's name in the runtime folder.
constexpr const char* kSocketName = "wayland-lumaro-e2e";
// The line weston logs once its Xwayland's display is there (started on the first client).
constexpr std::string_view kXwaylandLine = "xserver listening on display ";

bool onPath(const char* program) {
    return std::system((std::string("command -v ") + program + " >/dev/null 2>&1").c_str()) == 0;
}

// Only a completed connect counts, since a socket's file can exist while nothing listens on it.
bool socketAnswers(const std::string& path) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The terminating NUL must fit too: with Linux's 108-byte sun_path, 107 characters is the
    // longest path that passes.
    if (path.size() >= sizeof address.sun_path) {
        ::close(fd);
        return false;
    }
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    const bool ok = ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    return ok;
}

}  // namespace

std::unique_ptr<WestonDesktop> WestonDesktop::start(Backend backend, std::string* why, bool* skip) {
    *skip = false;
    if (!onPath("weston")) {
        *skip = true;
        *why = "weston is not installed (scripts/setup installs it)";
        return nullptr;
    }
    if (!onPath("Xwayland")) {
        *skip = true;
        *why = "Xwayland is not installed (scripts/setup installs it)";
        return nullptr;
    }
    std::unique_ptr<WestonDesktop> desktop(new WestonDesktop);
    if (backend == Backend::nested) {
        // Has to run before launch, which hands this Xvfb's display to weston. A failure here
        // leaves *skip false, so it counts as an error.
        desktop->outer_ = testing::PrivateDesktop::start(testing::PrivateDesktop::Manager::none, why);
        if (!desktop->outer_) return nullptr;
    }
    if (!desktop->launch(backend, why)) return nullptr;
    return desktop;
}

bool WestonDesktop::launch(Backend backend, std::string* why) {
    // mkdtemp writes the final name over the X's, hence a writable array.
    char folder[] = "/tmp/lumaro-weston-XXXXXX";
    if (!::mkdtemp(folder)) {
        *why = "no runtime folder";
        return false;
    }
    runtimeDir_ = folder;
    socketPath_ = runtimeDir_ + "/" + kSocketName;

    std::vector<std::string> argv = {"weston",
                                     backend == Backend::nested ? "--backend=x11-backend.so" : "--backend=headless-backend.so",
                                     "--use-pixman",
                                     "--width=" + std::to_string(kWidth),
                                     "--height=" + std::to_string(kHeight),
                                     "--xwayland",
                                     "--no-config",
                                     "--idle-time=0",
                                     std::string("--socket=") + kSocketName};
    // Built before fork: after it only exec-safe calls run. Nothing of the test's own session
    // reaches weston; the X11 backend draws on the private Xvfb.
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        const std::string entry = *e;
        // Whole names are compared: "DISPLAY=:0" is dropped, "DISPLAY_X=1" would stay.
        const auto name = entry.substr(0, entry.find('='));
        if (name == "DISPLAY" || name == "WAYLAND_DISPLAY" || name == "WAYLAND_SOCKET" || name == "XDG_RUNTIME_DIR")
            continue;
        env.push_back(entry);
    }
    env.push_back("XDG_RUNTIME_DIR=" + runtimeDir_);
    if (outer_) env.push_back("DISPLAY=" + outer_->display());
    // These pointers reach into the strings of env and argv, so neither vector may change from
    // here on.
    std::vector<char*> envp, args;
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    for (auto& a : argv) args.push_back(a.data());
    args.push_back(nullptr);
    int out[2];
    // Both pipe ends close on exec; the dup2 copies lack the flag, so weston keeps only
    // descriptors 1 and 2.
    if (::pipe2(out, O_CLOEXEC) != 0) {
        *why = "no pipe";
        return false;
    }
    pid_ = ::fork();
    if (pid_ == 0) {
        // If exec fails, the child exits with 127 and the wait loop below reports it as weston
        // having left.
        const int devnull = ::open("/dev/null", O_RDONLY);
        ::dup2(devnull, 0);
        ::dup2(out[1], 1);
        ::dup2(out[1], 2);
        ::execvpe(args[0], args.data(), envp.data());
        ::_exit(127);
    }
    ::close(out[1]);
    if (pid_ < 0) {
        ::close(out[0]);
        *why = "fork failed";
        return false;
    }
    output_ = out[0];

    // Weston names Xwayland's display once it loaded the module, and serves its socket.
    const auto deadline = Clock::now() + std::chrono::duration<double>(kWestonStartSeconds);
    while (Clock::now() < deadline) {
        if (xDisplay_.empty()) {
            const auto at = log_.find(kXwaylandLine);
            if (at != std::string::npos) {
                // A read can end mid-line, so the name is taken only once its line end is there:
                // ":1" might still become ":12". With the line at 0 and its end at 31, the
                // 29-character prefix leaves 2 characters, ":1".
                const auto end = log_.find_first_of("\r\n", at);
                if (end != std::string::npos) xDisplay_ = log_.substr(at + kXwaylandLine.size(), end - at - kXwaylandLine.size());
            }
        }
        if (!xDisplay_.empty() && socketAnswers(socketPath_)) return true;
        // Woken by weston's output, or looked at again shortly for the socket.
        readOutput(20);
        // The child is reaped here, so pid_ is cleared to keep the destructor from signalling a
        // number the system may reuse.
        if (::waitpid(pid_, nullptr, WNOHANG) == pid_) {
            pid_ = -1;
            *why = "weston left:\n" + log_;
            return false;
        }
    }
    *why = "weston did not start in time:\n" + log_;
    // pid_ stays set, so the destructor stops the weston still running.
    return false;
}

// Does at most one read per call; end of file and errors add nothing to log_.
void WestonDesktop::readOutput(int timeoutMs) {
    if (output_ < 0) return;
    pollfd p{output_, POLLIN, 0};
    if (::poll(&p, 1, timeoutMs) <= 0) return;
    char buffer[4096];
    const ssize_t n = ::read(output_, buffer, sizeof buffer);
    if (n > 0) log_.append(buffer, static_cast<std::size_t>(n));
}

// Repeats until a round adds nothing: 10000 waiting bytes can take reads of 4096, 4096 and 1808,
// then an empty round. Starting `before` one off makes the first round run.
std::string WestonDesktop::log() {
    // What is there already, without waiting.
    for (std::size_t before = log_.size() + 1; before != log_.size();) {
        before = log_.size();
        readOutput(0);
    }
    return log_;
}

void WestonDesktop::alignPointer() {
    if (!outer_) return;
    outer_->movePointer(0, 0);
    outer_->movePointer(kWidth - 1, kHeight - 1);
}

// Weston must be gone before its folder and the Xvfb it draws on are taken away.
WestonDesktop::~WestonDesktop() {
    if (pid_ > 0) {
        // Weston ends its Xwayland and clients it started (its shell) as it leaves.
        ::kill(pid_, SIGTERM);
        ::waitpid(pid_, nullptr, 0);
    }
    if (output_ >= 0) ::close(output_);
    std::error_code ec;
    // The error_code overload reports a failed removal without throwing out of the destructor.
    if (!runtimeDir_.empty()) std::filesystem::remove_all(runtimeDir_, ec);
    outer_.reset();
}

}  // namespace nappaw::e2e
