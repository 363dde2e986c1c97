/*
 * Runs a throwaway pulseaudio daemon and plays generated sound into it, each helper program being
 * a forked child with a hand-built environment. start() waits for the daemonising process to exit,
 * then learns the real daemon's pid from its pid file; pactl and pacat later reach that daemon
 * through the socket address in server_. Sound is computed as doubles, written as a raw file under
 * root_ and handed to pacat, whose pid goes back to the caller to pass to waitForPlayer or
 * stopPlayer. Separately, a listening socket that is never accepted from stands in for a server
 * that does not answer.
 */
#include "support/privatepulse/PrivatePulse.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <numbers>
#include <random>
#include <vector>

namespace nappaw::testing {

namespace {

// Starts argv with exactly this environment; output to `logPath` (or nowhere).
pid_t spawnWith(const std::vector<std::string>& argv, const std::vector<std::string>& env,
                const std::string& logPath = {}) {
    // Built before fork: after it only exec-safe calls run.
    std::vector<char*> args, envp;
    // The pointers borrow from argv and env, which outlive the fork; execvpe needs both arrays to
    // end in a null pointer.
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    for (const auto& e : env) envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
    const pid_t pid = ::fork();
    // The parent leaves here, and so does a failed fork with -1, so callers must check the sign
    // before waiting. Only the child runs on.
    if (pid != 0) return pid;
    const int in = ::open("/dev/null", O_RDONLY);
    const int out = logPath.empty() ? ::open("/dev/null", O_WRONLY)
                                    : ::open(logPath.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    ::dup2(in, 0);
    ::dup2(out, 1);
    ::dup2(out, 2);
    // Keeps the test's own sockets and files from staying open in a daemon or player that may
    // outlive them.
    for (int fd = 3; fd < 1024; ++fd) ::close(fd);
    ::execvpe(args[0], args.data(), envp.data());
    ::_exit(127);
}

// Waits for a child of ours; its exit code, or -1 when it died otherwise or did not end in time.
int waitChild(pid_t pid, double timeoutSeconds) {
    // A pidfd turns readable when its process exits, which gives the wait a time limit that
    // waitpid lacks.
    const int fd = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
    if (fd < 0) return -1;
    pollfd p{fd, POLLIN, 0};
    const int ready = ::poll(&p, 1, static_cast<int>(timeoutSeconds * 1000));
    ::close(fd);
    // After a timeout the child is not reaped, so its pid stays valid and stopPlayer can still end
    // it.
    if (ready <= 0) return -1;
    int status = 0;
    // Reaps the child. Death by a signal counts as -1, while a program that could not be executed
    // shows up as exit code 127.
    if (::waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

// The child's environment replaces ours entirely, so PATH has to be passed on by hand.
std::string pathVariable() {
    const char* path = std::getenv("PATH");
    return std::string("PATH=") + (path ? path : "/usr/bin:/bin");
}

}  // namespace

bool PrivatePulse::installed() { return std::system("command -v pulseaudio >/dev/null 2>&1") == 0; }

std::unique_ptr<PrivatePulse> PrivatePulse::start(std::string* why) {
    // The constructor is private, which rules out make_unique.
    std::unique_ptr<PrivatePulse> pulse(new PrivatePulse);
    std::random_device rd;
    // The random suffix keeps test processes running side by side out of each other's folders.
    pulse->root_ = std::filesystem::temp_directory_path() / ("lumaro-pulse-" + std::to_string(rd()));
    for (const char* sub : {"home", "config", "runtime", "state"}) {
        std::filesystem::create_directories(pulse->root_ / sub);
        std::filesystem::permissions(pulse->root_ / sub, std::filesystem::perms::owner_all);
    }
    pulse->socket_ = pulse->root_ / "native";
    pulse->server_ = "unix:" + pulse->socket_.string();
    const std::string log = (pulse->root_ / "daemon.log").string();
    // Only these variables: no session bus, no display, none of the user's folders.
    const std::vector<std::string> env = {pathVariable(),
                                          "HOME=" + (pulse->root_ / "home").string(),
                                          "XDG_CONFIG_HOME=" + (pulse->root_ / "config").string(),
                                          "XDG_RUNTIME_DIR=" + (pulse->root_ / "runtime").string(),
                                          "XDG_STATE_HOME=" + (pulse->root_ / "state").string()};
    // Daemonising, the first process returns once the server is ready for clients.
    const pid_t starter = spawnWith({"pulseaudio", "-n", "--daemonize=yes", "--use-pid-file=yes", "--system=no",
                                     "--exit-idle-time=-1", "--realtime=no", "--high-priority=no",
                                     "--disable-shm=yes", "--log-target=file:" + log, "--log-level=notice",
                                     "-L",
                                     "module-native-protocol-unix auth-anonymous=1 socket=" + pulse->socket_.string(),
                                     "-L", std::string("module-null-sink sink_name=") + kSinkName},
                                    env, log);
    // Covers a failed fork, a missing program (127), a daemon that reports failure and one that
    // takes over 20 seconds.
    if (starter < 0 || waitChild(starter, 20) != 0) {
        *why = "pulseaudio did not start; its log: " + log;
        return nullptr;
    }
    // The starter has already exited, and its pid was not the daemon's; the pid file under
    // XDG_RUNTIME_DIR names the process that stayed.
    std::ifstream pidFile(pulse->root_ / "runtime" / "pulse" / "pid");
    pid_t daemon = -1;
    pidFile >> daemon;
    // A missing file leaves -1 and unreadable content gives 0, so one test catches both.
    if (daemon <= 0) {
        *why = "pulseaudio left no pid file; its log: " + log;
        return nullptr;
    }
    pulse->daemon_ = daemon;
    pulse->daemonFd_ = static_cast<int>(::syscall(SYS_pidfd_open, daemon, 0));
    return pulse;
}

PrivatePulse::~PrivatePulse() {
    // Comes before the folder is removed, since the daemon keeps its socket, pid file and log
    // there. After an earlier kill() it does nothing.
    kill();
    std::error_code ignored;
    std::filesystem::remove_all(root_, ignored);
}

// SIGTERM first, then SIGKILL if the pidfd has not turned readable in time. The result is false in
// that case even though the second signal was sent.
bool PrivatePulse::kill(double timeoutSeconds) {
    if (daemon_ <= 0) return true;
    ::kill(daemon_, SIGTERM);
    bool gone = true;
    if (daemonFd_ >= 0) {
        pollfd p{daemonFd_, POLLIN, 0};
        gone = ::poll(&p, 1, static_cast<int>(timeoutSeconds * 1000)) > 0;
        if (!gone) ::kill(daemon_, SIGKILL);
        ::close(daemonFd_);
        daemonFd_ = -1;
    }
    daemon_ = -1;
    return gone;
}

pid_t PrivatePulse::playTone(double amplitude, double seconds, int latencyMsec, const std::string& sink) {
    constexpr int kRate = 44100;
    // Half a second gives 22050 frames; one period of the 1 kHz tone spans 44.1 of them.
    const auto frames = static_cast<std::size_t>(seconds * kRate);
    std::vector<double> samples(frames);
    for (std::size_t i = 0; i < frames; ++i)
        samples[i] = amplitude * std::sin(2 * std::numbers::pi * 1000.0 * static_cast<double>(i) / kRate);
    return playSamples(samples, latencyMsec, sink);
}

pid_t PrivatePulse::playBeat(double low, double high, double beatsPerSecond, double seconds, int latencyMsec) {
    constexpr int kRate = 44100;
    // How fast a beat's loudness falls back towards the quiet level (seconds per 1/e).
    constexpr double kBeatDecaySeconds = 0.12;
    // Negative seconds become an empty clip instead of a huge unsigned count.
    const auto frames = static_cast<std::size_t>(std::max(0.0, seconds) * kRate);
    // With no beat rate the period is longer than the clip, so fmod never wraps and only the leap
    // at the start is heard.
    const double beatSeconds = beatsPerSecond > 0 ? 1 / beatsPerSecond : seconds + 1;
    std::vector<double> samples(frames);
    for (std::size_t i = 0; i < frames; ++i) {
        const double t = static_cast<double>(i) / kRate;
        const double sinceBeat = std::fmod(t, beatSeconds);
        // With low 0.1 and high 0.9 the amplitude is 0.9 on the beat, about 0.39 after 0.12 s and
        // about 0.11 after 0.5 s.
        const double amplitude = low + (high - low) * std::exp(-sinceBeat / kBeatDecaySeconds);
        // The sine runs on t, not sinceBeat, so its phase does not jump at a beat.
        samples[i] = amplitude * std::sin(2 * std::numbers::pi * 440.0 * t);
    }
    return playSamples(samples, latencyMsec);
}

bool PrivatePulse::pactl(const std::vector<std::string>& args) {
    std::vector<std::string> argv = {"pactl", "--server=" + server_};
    argv.insert(argv.end(), args.begin(), args.end());
    const pid_t pid = spawnWith(argv, {pathVariable(), "HOME=" + (root_ / "home").string()},
                                (root_ / "pactl.log").string());
    return pid > 0 && waitChild(pid, 20) == 0;
}

bool PrivatePulse::addSink(const std::string& name) {
    return pactl({"load-module", "module-null-sink", "sink_name=" + name});
}

// Unloading by module name takes every instance, including the sink start() loaded.
bool PrivatePulse::removeSinks() { return pactl({"unload-module", "module-null-sink"}); }

bool PrivatePulse::setDefaultSink(const std::string& name) { return pactl({"set-default-sink", name}); }

pid_t PrivatePulse::playSamples(const std::vector<double>& samples, int latencyMsec, const std::string& sink) {
    std::vector<std::int16_t> pcm(samples.size());
    // Clamping comes before scaling because 1.5 would become 49151, which does not fit 16 bits.
    // 0.5 becomes 16384, and -1 becomes -32767.
    for (std::size_t i = 0; i < samples.size(); ++i)
        pcm[i] = static_cast<std::int16_t>(std::lround(std::clamp(samples[i], -1.0, 1.0) * 32767));
    // A new number for each call lets several players run at once without overwriting each other's
    // file.
    const auto file = root_ / ("tone-" + std::to_string(++tones_) + ".raw");
    // The temporary stream closes at the end of this statement, so the samples are on disk before
    // pacat opens the file. Each takes two bytes, matching s16le below.
    std::ofstream(file, std::ios::binary)
        .write(reinterpret_cast<const char*>(pcm.data()), static_cast<std::streamsize>(pcm.size() * 2));
    std::vector<std::string> argv = {"pacat", "--playback", "--raw", "--format=s16le", "--rate=44100", "--channels=1",
                                     "--server=" + server_, "--device=" + sink, "--volume=65536"};
    // Zero or less leaves the buffering to pacat's default.
    if (latencyMsec > 0) argv.push_back("--latency-msec=" + std::to_string(latencyMsec));
    argv.push_back(file.string());
    return spawnWith(argv, {pathVariable(), "HOME=" + (root_ / "home").string()});
}

int PrivatePulse::waitForPlayer(pid_t player, double timeoutSeconds) {
    return player > 0 ? waitChild(player, timeoutSeconds) : -1;
}

void PrivatePulse::stopPlayer(pid_t player) {
    // This guard matters: kill() with -1 would signal every process we may signal, and waitpid(-1)
    // would reap some other child.
    if (player <= 0) return;
    ::kill(player, SIGKILL);
    ::waitpid(player, nullptr, 0);
}

// Any failure leaves fd_ at -1, so tests check listening() before relying on the socket.
SilentSoundServer::SilentSoundServer() {
    std::random_device rd;
    root_ = std::filesystem::temp_directory_path() / ("lumaro-silent-" + std::to_string(rd()));
    std::filesystem::create_directories(root_);
    const std::string path = (root_ / "native").string();
    server_ = "unix:" + path;
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The path must fit sun_path together with its terminating zero, hence >= and not >.
    if (path.size() >= sizeof(address.sun_path)) return;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    fd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd_ < 0) return;
    // The kernel completes every connect while the queue has room; nobody ever reads.
    if (::bind(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) < 0 || ::listen(fd_, 64) < 0) {
        ::close(fd_);
        fd_ = -1;
    }
}

SilentSoundServer::~SilentSoundServer() {
    if (fd_ >= 0) ::close(fd_);
    std::error_code ignored;
    std::filesystem::remove_all(root_, ignored);
}

}  // namespace nappaw::testing
