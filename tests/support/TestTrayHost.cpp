#include "support/TestTrayHost.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "support/BuildTree.hpp"

namespace nappaw::testing {

namespace {

// A slow sanitizer build's host, on a loaded machine, still says it is ready well within.
constexpr int kHostReadyTimeoutMs = 30000;
// What the programs print before they are ready is a line or two.
constexpr std::size_t kReadyLineLimit = 4096;

struct StartedChild {
    pid_t pid = -1;
    int readEnd = -1;
};

// Starts argv with its stdout (or, for dbus-daemon, the descriptor named in its arguments:
// `reportFd`) on a pipe, its stderr to /dev/null; it dies with this process.
StartedChild startWithPipe(std::vector<std::string> argv, int reportFd) {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) return {};
    // Built before fork: after it only exec-safe calls run.
    std::vector<char*> args;
    for (auto& a : argv) args.push_back(a.data());
    args.push_back(nullptr);
    const pid_t parent = ::getpid();
    const pid_t pid = ::fork();
    if (pid < 0) {
        ::close(fds[0]);
        ::close(fds[1]);
        return {};
    }
    if (pid == 0) {
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (::getppid() != parent) ::_exit(127);
        const int devnull = ::open("/dev/null", O_RDWR);
        ::dup2(devnull, 0);
        ::dup2(fds[1], reportFd);
        if (reportFd != 1) ::dup2(devnull, 1);
        ::dup2(devnull, 2);
        for (int fd = 3; fd < 1024; ++fd)
            if (fd != reportFd) ::close(fd);
        ::execvp(args[0], args.data());
        ::_exit(127);
    }
    ::close(fds[1]);
    return {pid, fds[0]};
}

// The first line the child writes, once it comes; none when it ends or time runs out first.
std::optional<std::string> readFirstLine(int fd, int timeoutMs) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    std::string text;
    while (text.size() < kReadyLineLimit) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
        if (left <= 0) return std::nullopt;
        pollfd p{fd, POLLIN, 0};
        const int ready = ::poll(&p, 1, static_cast<int>(left));
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) return std::nullopt;
        char buffer[256];
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return std::nullopt;
        text.append(buffer, static_cast<std::size_t>(n));
        if (const auto eol = text.find('\n'); eol != std::string::npos) return text.substr(0, eol);
    }
    return std::nullopt;
}

void endChild(pid_t pid) {
    if (pid <= 0) return;
    ::kill(pid, SIGTERM);
    ::waitpid(pid, nullptr, 0);
}

}  // namespace

// A session bus that starts no services on demand: what the app meets is what the test put
// there (the tray host), as on a machine without a desktop's services. With activation, a
// call to the accessibility registry or the keyring would start those daemons, which can
// take longer than a test allows.
constexpr const char* kPrivateBusConfig = R"(<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:tmpdir=/tmp</listen>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
)";

std::unique_ptr<PrivateSessionBus> PrivateSessionBus::start(std::string* why) {
    char configPath[] = "/tmp/lumaro-test-bus-XXXXXX";
    const int configFd = ::mkstemp(configPath);
    if (configFd < 0) {
        if (why) *why = "no temporary file for the bus configuration";
        return nullptr;
    }
    const std::string_view config(kPrivateBusConfig);
    const bool written = ::write(configFd, config.data(), config.size()) == static_cast<ssize_t>(config.size());
    ::close(configFd);
    if (!written) {
        ::unlink(configPath);
        if (why) *why = "the bus configuration could not be written";
        return nullptr;
    }
    // --nofork: the daemon stays this program's child, so it ends with it.
    auto child = startWithPipe({"dbus-daemon", std::string("--config-file=") + configPath, "--nofork", "--nopidfile",
                                "--print-address=3"},
                               3);
    // The daemon has read its configuration once it reports its address (or failed).
    struct RemoveConfig {
        const char* path;
        ~RemoveConfig() { ::unlink(path); }
    } removeConfig{configPath};
    if (child.pid < 0) {
        if (why) *why = "dbus-daemon could not be started";
        return nullptr;
    }
    const auto line = readFirstLine(child.readEnd, kHostReadyTimeoutMs);
    ::close(child.readEnd);
    if (!line || line->empty()) {
        endChild(child.pid);
        if (why) *why = "dbus-daemon gave no address (is it installed?)";
        return nullptr;
    }
    std::unique_ptr<PrivateSessionBus> bus(new PrivateSessionBus);
    bus->pid_ = child.pid;
    bus->address_ = *line;
    return bus;
}

PrivateSessionBus::~PrivateSessionBus() { endChild(pid_); }

std::unique_ptr<TestTrayHost> TestTrayHost::start(const std::string& busAddress, std::string* why) {
    auto child = startWithPipe({testsupport::inBuildTree(LUMARO_TEST_TRAY_HOST_IN_TREE), "--address", busAddress}, 1);
    if (child.pid < 0) {
        if (why) *why = "the tray host could not be started";
        return nullptr;
    }
    const auto line = readFirstLine(child.readEnd, kHostReadyTimeoutMs);
    ::close(child.readEnd);
    if (line && *line == "present") {
        // Another watcher serves the bus; this one has left.
        ::waitpid(child.pid, nullptr, 0);
        return std::unique_ptr<TestTrayHost>(new TestTrayHost);
    }
    if (!line || *line != "ready") {
        endChild(child.pid);
        if (why) *why = "the tray host did not come up: " + line.value_or("no answer");
        return nullptr;
    }
    std::unique_ptr<TestTrayHost> host(new TestTrayHost);
    host->pid_ = child.pid;
    return host;
}

TestTrayHost::~TestTrayHost() { endChild(pid_); }

}  // namespace nappaw::testing
