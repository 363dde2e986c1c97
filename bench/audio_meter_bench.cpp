// The cost of the system-audio meter's stream, as a share of one core, while a tone plays
// into a private PulseAudio server's null sink (the meter's worst case: every peak is
// loud and moves). Three figures per run:
//   client_core_pct        this process's CPU time while the meter runs (its stream thread)
//   server_extra_core_pct  the server's CPU time with our stream minus without it
//   total_core_pct         both together; the goal is under 1 % of one core
// and fresh_reads_per_s, how many of the ten reads a second (the world's poll) found a new
// peak. The length of each phase is LUMARO_AUDIO_BENCH_SECONDS (default 10). Run by hand:
//   cmake --build build/dev --target audio_meter_bench && build/dev/bench/audio_meter_bench
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "support/privatepulse/PrivatePulse.hpp"
#include "desktopplay/MacSystemAudioMeter.hpp"
#include "linux/PulseSystemAudioCapture.hpp"

namespace nappaw {
namespace {

using Clock = std::chrono::steady_clock;

double audioBenchPhaseSeconds() {
    const char* env = std::getenv("LUMARO_AUDIO_BENCH_SECONDS");
    const double seconds = env ? std::atof(env) : 0;
    return seconds >= 1 ? seconds : 10;
}

double wallSeconds() { return std::chrono::duration<double>(Clock::now().time_since_epoch()).count(); }

// This process's user and system CPU time, seconds.
double ownCpuSeconds() {
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    const auto seconds = [](const timeval& tv) { return static_cast<double>(tv.tv_sec) + tv.tv_usec / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// Another process's user and system CPU time from /proc/<pid>/stat, seconds; -1 when unreadable.
double processCpuSeconds(pid_t pid) {
    std::ifstream file("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(file, line)) return -1;
    // The command name may hold spaces: the fields after it start past the last ')'.
    const auto close = line.rfind(')');
    if (close == std::string::npos) return -1;
    std::istringstream rest(line.substr(close + 2));
    std::string field;
    unsigned long long utime = 0, stime = 0;
    // Fields 3 .. 13 come first; utime and stime are fields 14 and 15.
    for (int i = 3; i <= 13; ++i) rest >> field;
    rest >> utime >> stime;
    return static_cast<double>(utime + stime) / static_cast<double>(::sysconf(_SC_CLK_TCK));
}

void BM_AudioMeterStream(benchmark::State& state) {
    const double phase = audioBenchPhaseSeconds();
    if (!testing::PrivatePulse::installed()) {
        state.SkipWithError("pulseaudio is not installed");
        return;
    }
    for (auto _ : state) {
        std::string why;
        auto pulse = testing::PrivatePulse::start(&why);
        if (!pulse) {
            state.SkipWithError(why.c_str());
            return;
        }
        const pid_t server = pulse->daemonPid();
        const pid_t player = pulse->playTone(0.5, 2 * phase + 4);

        // Without the meter: what the server spends on the tone alone.
        std::this_thread::sleep_for(std::chrono::seconds(1));
        double serverBefore = processCpuSeconds(server);
        double wallBefore = wallSeconds();
        std::this_thread::sleep_for(std::chrono::duration<double>(phase));
        const double serverAlone = (processCpuSeconds(server) - serverBefore) / (wallSeconds() - wallBefore);

        // With the meter.
        PulseSystemAudioCapture capture(pulse->server());
        std::atomic<long> peaks{0};
        MacSystemAudioMeter meter(capture, wallSeconds);
        bool started = false;
        {
            auto held = meter.lockLifecycle();
            started = meter.start(held);
        }
        if (!started) {
            testing::PrivatePulse::stopPlayer(player);
            state.SkipWithError("the meter did not start");
            return;
        }
        serverBefore = processCpuSeconds(server);
        const double ownBefore = ownCpuSeconds();
        wallBefore = wallSeconds();
        double lastSeen = 0;
        // Counted by reading the meter ten times a second, as the world's poll does.
        const auto end = Clock::now() + std::chrono::duration<double>(phase);
        while (Clock::now() < end) {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            const auto sample = meter.sample();
            if (sample.lastSampleUptime != lastSeen) ++peaks;
            lastSeen = sample.lastSampleUptime;
        }
        const double wall = wallSeconds() - wallBefore;
        const double client = (ownCpuSeconds() - ownBefore) / wall;
        const double serverWith = (processCpuSeconds(server) - serverBefore) / wall;
        {
            auto held = meter.lockLifecycle();
            meter.stop(held);
        }
        testing::PrivatePulse::stopPlayer(player);

        state.counters["client_core_pct"] = 100 * client;
        state.counters["server_extra_core_pct"] = 100 * std::max(0.0, serverWith - serverAlone);
        state.counters["total_core_pct"] = 100 * (client + std::max(0.0, serverWith - serverAlone));
        state.counters["fresh_reads_per_s"] = static_cast<double>(peaks.load()) / wall;
    }
}
BENCHMARK(BM_AudioMeterStream)->Iterations(1)->UseRealTime()->Unit(benchmark::kSecond);

}  // namespace
}  // namespace nappaw
