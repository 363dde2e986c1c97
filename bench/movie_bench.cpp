// What clip movies cost: frames of a generated clip decoded per second (at the movie's
// size and at the quarter size the pet is shown at), next to the ffmpeg tool decoding the
// same file to BGRA on one thread, and the resident memory while a long clip plays.
#include <benchmark/benchmark.h>

#include <spawn.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "linux/FfmpegMovieFile.hpp"
#include "linux/FfmpegMovieService.hpp"
#include "platform/movie/RunUntil.hpp"
#include "platform/fake/ManualRunLoop.hpp"
#include "platform/MovieFramePlayer.hpp"
#include "support/MovieEncoder.hpp"

extern char** environ;

namespace {

using namespace nappaw;
namespace fs = std::filesystem;

// A sitting idle clip of the built-in cat: PNG frames with an indexed palette and alpha,
// mostly transparent around the cat. LUMARO_BENCH_CLIP names another clip of the bundle
// (or any path).
fs::path realClip() {
    const char* chosen = std::getenv("LUMARO_BENCH_CLIP");
    const fs::path name = chosen && *chosen ? fs::path(chosen) : fs::path("raz77_idle_sit_b.mov");
    return name.is_absolute() ? name : fs::path(LUMARO_BENCH_RESOURCES) / name;
}

// Something like clip art: a disc on a clear background, shaded from top to bottom, with a
// soft half-transparent rim, whose colour moves with the frame.
testsupport::MovieFixture clipFixture(int width, int height, int frames) {
    testsupport::MovieFixture f;
    f.width = width;
    f.height = height;
    f.frameCount = frames;
    f.framesPerSecond = 30;
    f.pixel = [width, height](int frame, int x, int y) -> testsupport::StraightRgba {
        const int dx = x - width / 2, dy = y - height / 2;
        const int r = std::min(width, height) / 2 - 4;
        const int d2 = dx * dx + dy * dy;
        if (d2 > r * r) return {0, 0, 0, 0};
        const bool rim = d2 > (r - 3) * (r - 3);
        return {static_cast<std::uint8_t>(frame * 4), static_cast<std::uint8_t>(60 + y / 4), 120,
                static_cast<std::uint8_t>(rim ? 128 : 255)};
    };
    return f;
}

// Written once per run, removed at exit.
struct BenchFiles {
    fs::path folder = fs::temp_directory_path() / ("lumaro-movie-bench-" + std::to_string(::getpid()));
    fs::path clip300 = folder / "clip300.mov";  // 300 frames, 400 x 423 (a sitting cat's height)

    BenchFiles() {
        fs::create_directories(folder);
        if (!testsupport::writeMovie(clip300, clipFixture(400, 423, 300))) {
            std::fprintf(stderr, "movie_bench: cannot write the fixture movie\n");
            std::abort();
        }
    }
    ~BenchFiles() {
        std::error_code ec;
        fs::remove_all(folder, ec);
    }
    BenchFiles(const BenchFiles&) = delete;
    BenchFiles& operator=(const BenchFiles&) = delete;
};

const BenchFiles& files() {
    static const BenchFiles made;
    return made;
}

double residentMiB() {
    std::ifstream statm("/proc/self/statm");
    long pages = 0, resident = 0;
    statm >> pages >> resident;
    return static_cast<double>(resident) * static_cast<double>(::sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n == 0 ? 0.0 : n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

std::optional<std::string> findTool(const char* name) {
    const char* path = std::getenv("PATH");
    std::string dirs = path ? path : "/usr/bin:/bin";
    for (std::size_t start = 0; start <= dirs.size();) {
        const std::size_t end = std::min(dirs.find(':', start), dirs.size());
        const fs::path candidate = fs::path(dirs.substr(start, end - start)) / name;
        if (!candidate.empty() && ::access(candidate.c_str(), X_OK) == 0) return candidate.string();
        start = end + 1;
    }
    return std::nullopt;
}

// The CPU time (user + system, all threads) the tool reports for its decoding alone: with
// -benchmark it times the transcoding loop, after start-up and the probing of the input.
std::optional<double> runToolSeconds(std::vector<std::string> args) {
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    int out[2];
    if (::pipe(out) != 0) return std::nullopt;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDERR_FILENO);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    pid_t child = 0;
    const int spawned = ::posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    std::string text;
    if (spawned == 0) {
        char buffer[4096];
        for (ssize_t n; (n = ::read(out[0], buffer, sizeof buffer)) > 0;) text.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(out[0]);
    if (spawned != 0) return std::nullopt;
    int status = 0;
    if (::waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
    const auto at = text.find("bench: utime=");
    double user = 0, system = 0;
    if (at == std::string::npos || std::sscanf(text.c_str() + at, "bench: utime=%lfs stime=%lfs", &user, &system) != 2)
        return std::nullopt;
    return user + system;
}

// The ffmpeg tool against us on the clip, both single-threaded and both in CPU time, in
// rounds taken turn about so that a change in the machine's load touches both alike.
// Each round runs the tool decoding the clip to BGRA back to back twice and ten times
// (-stream_loop); the difference is the cost of the eight extra passes alone, free of the
// tool's start-up and probing, which cost more than a short clip's decoding and vary from
// run to run. In the same round we decode those eight passes at the clip's size and at
// the quarter size. Rates are the medians over the rounds, ratios the medians of each
// round's own ratio.
constexpr int kToolShortPasses = 2;
constexpr int kToolLongPasses = 10;
constexpr int kRounds = 7;

double threadCpuSeconds() {
    timespec t{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

// Our decoding of every frame of the clip `passes` times at `size`, in CPU seconds.
std::optional<double> ourSeconds(FfmpegMovieFile& movie, MoviePixelSize size, int passes) {
    const double start = threadCpuSeconds();
    for (int pass = 0; pass < passes; ++pass) {
        for (int i = 0; i < movie.info().frameCount; ++i) {
            auto frame = movie.decodeFrame(i, size);
            if (!frame) return std::nullopt;
            benchmark::DoNotOptimize(frame->bytes().data());
        }
    }
    return threadCpuSeconds() - start;
}

struct Comparison {
    double toolRate = 0, toolLow = 0, toolHigh = 0;
    double fullRate = 0, quarterRate = 0;
    double fullRatio = 0, quarterRatio = 0;
};

// Median of the tool's rate, for the benchmarks after it.
std::optional<double> toolFramesPerSecond;

std::optional<Comparison> compareWithTool(const std::string& tool, const fs::path& clip) {
    auto movie = FfmpegMovieFile::open(clip);
    if (!movie) return std::nullopt;
    const MovieInfo info = (*movie)->info();
    const MoviePixelSize full = info.size;
    const MoviePixelSize quarter{info.size.width / 4, info.size.height / 4};
    const auto command = [&](int passes) {
        return std::vector<std::string>{tool, "-nostdin", "-hide_banner", "-nostats", "-benchmark", "-threads", "1",
                                        "-stream_loop", std::to_string(passes - 1), "-i", clip.string(), "-threads",
                                        "1", "-filter_threads", "1", "-fps_mode", "passthrough", "-f", "rawvideo",
                                        "-pix_fmt", "bgra", "-y", "/dev/null"};
    };
    const int extraPasses = kToolLongPasses - kToolShortPasses;
    const double extraFrames = static_cast<double>(extraPasses) * info.frameCount;
    std::vector<double> toolRates, ours, oursQuarter, ratio, ratioQuarter;
    // One pass first, so that caches and buffers are warm in every round alike.
    if (!ourSeconds(**movie, full, 1) || !ourSeconds(**movie, quarter, 1)) return std::nullopt;
    for (int round = 0; round < kRounds; ++round) {
        const auto a = runToolSeconds(command(kToolShortPasses));
        const auto b = runToolSeconds(command(kToolLongPasses));
        const auto f = ourSeconds(**movie, full, extraPasses);
        const auto q = ourSeconds(**movie, quarter, extraPasses);
        if (!a || !b || !f || !q || *b <= *a) return std::nullopt;
        toolRates.push_back(extraFrames / (*b - *a));
        ours.push_back(extraFrames / *f);
        oursQuarter.push_back(extraFrames / *q);
        ratio.push_back(ours.back() / toolRates.back());
        ratioQuarter.push_back(oursQuarter.back() / toolRates.back());
    }
    Comparison c;
    c.toolRate = median(toolRates);
    c.toolLow = *std::min_element(toolRates.begin(), toolRates.end());
    c.toolHigh = *std::max_element(toolRates.begin(), toolRates.end());
    c.fullRate = median(ours);
    c.quarterRate = median(oursQuarter);
    c.fullRatio = median(ratio);
    c.quarterRatio = median(ratioQuarter);
    return c;
}

void decodeClipAgainstFfmpegTool(benchmark::State& state) {
    const auto tool = findTool("ffmpeg");
    if (!tool) return state.SkipWithError("the ffmpeg tool is not installed (scripts/setup installs it): comparison skipped");
    std::optional<Comparison> c;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        c = compareWithTool(*tool, realClip());
        if (!c) return state.SkipWithError("the clip or the ffmpeg tool failed (build lumaro_art_bundle first)");
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
    }
    toolFramesPerSecond = c->toolRate;
    state.counters["tool_frames_per_second"] = c->toolRate;
    state.counters["tool_frames_per_second_low"] = c->toolLow;
    state.counters["tool_frames_per_second_high"] = c->toolHigh;
    state.counters["full_frames_per_second"] = c->fullRate;
    state.counters["quarter_frames_per_second"] = c->quarterRate;
    state.counters["full_vs_tool"] = c->fullRatio;
    state.counters["quarter_vs_tool"] = c->quarterRatio;
    state.SetLabel(realClip().filename().string());
}
BENCHMARK(decodeClipAgainstFfmpegTool)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

// Arg: the divisor of each side (1: the clip's own size, 4: the on-screen quarter).
void decodeClip(benchmark::State& state) {
    const int divisor = static_cast<int>(state.range(0));
    auto movie = FfmpegMovieFile::open(realClip());
    if (!movie) return state.SkipWithError("cannot open the clip (build lumaro_art_bundle first)");
    const MovieInfo info = (*movie)->info();
    const MoviePixelSize size{info.size.width / divisor, info.size.height / divisor};
    for (auto _ : state) {
        for (int i = 0; i < info.frameCount; ++i) {
            auto frame = (*movie)->decodeFrame(i, size);
            if (!frame) return state.SkipWithError("a frame failed to decode");
            benchmark::DoNotOptimize(frame->bytes().data());
        }
    }
    const double frames = static_cast<double>(info.frameCount) * static_cast<double>(state.iterations());
    state.counters["frames_per_second"] = benchmark::Counter(frames, benchmark::Counter::kIsRate);
    // Against the tool's median rate from the comparison above (CPU time against CPU time).
    if (toolFramesPerSecond && *toolFramesPerSecond > 0)
        state.counters["vs_ffmpeg_tool"] =
            benchmark::Counter(frames / *toolFramesPerSecond, benchmark::Counter::kIsRate);
    state.SetLabel(std::to_string(size.width) + "x" + std::to_string(size.height));
}
BENCHMARK(decodeClip)->Arg(1)->Arg(4)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// A 300-frame clip played through the real service and our player at the on-screen
// quarter size, frame by frame in virtual time. Counters: resident memory at its peak and
// its growth over the idle process, and what holding the whole clip would take instead.
void playingClipMemory(benchmark::State& state) {
    ManualRunLoop loop;
    FfmpegMovieService service(loop);
    std::optional<MovieService::AssetResult> opened;
    service.openAsset(files().clip300, [&](MovieService::AssetResult r) { opened = std::move(r); });
    if (!test::runUntil(loop, [&] { return opened.has_value(); }) || !*opened) return state.SkipWithError("cannot open");
    MovieItemOptions options;
    options.outputSize = {100, 106};
    const double before = residentMiB();
    double peak = before;
    std::size_t held = 0;
    for (auto _ : state) {
        auto item = MovieItem::make(**opened, options);
        if (!item) return state.SkipWithError("cannot make the item");
        auto player = service.makePlayer();
        player->replaceCurrentItem(*item);
        std::optional<bool> sought;
        player->seek(MovieTime::zero(), [&](bool f) { sought = f; });
        if (!test::runUntil(loop, [&] { return sought.has_value(); })) return state.SkipWithError("seek stalled");
        player->playImmediately(1);
        for (int frame = 1; frame < 300; ++frame) {
            loop.advance(1.0 / 30);
            if (!test::runUntil(loop, [&] { return player->displayedFrame()->movieFrame == frame; }))
                return state.SkipWithError("decoding stalled");
            held = std::max(held, static_cast<MovieFramePlayer&>(*player).heldFrameCount());
            if (frame % 10 == 0) peak = std::max(peak, residentMiB());
        }
    }
    state.counters["resident_peak_MiB"] = peak;
    state.counters["resident_growth_MiB"] = peak - before;
    state.counters["held_frames_max"] = static_cast<double>(held);
    state.counters["whole_clip_at_quarter_MiB"] = 300.0 * 100 * 106 * 4 / (1024.0 * 1024.0);
    state.counters["whole_clip_at_full_MiB"] = 300.0 * 400 * 423 * 4 / (1024.0 * 1024.0);
}
BENCHMARK(playingClipMemory)->Iterations(2)->Unit(benchmark::kMillisecond);

}  // namespace
