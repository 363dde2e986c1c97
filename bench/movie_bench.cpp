// What clip movies cost: frames decoded per second (at the movie's size and at the
// quarter size the pet is shown at), the ffmpeg tool decoding the same file for
// comparison, and the resident memory while a long clip plays.
#include <benchmark/benchmark.h>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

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
#include "movie/RunUntil.hpp"
#include "platform/fake/ManualRunLoop.hpp"
#include "platform/MovieFramePlayer.hpp"
#include "support/MovieEncoder.hpp"

extern char** environ;

namespace {

using namespace nappaw;
namespace fs = std::filesystem;

// Something like clip art: a disc on a clear background, shaded from top to bottom, with a
// soft half-transparent rim, whose colour moves with the frame. PNG frames of a realistic
// size, with alpha, that differ from each other.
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
    fs::path clip60 = folder / "clip60.mov";    // 60 frames, 400 x 400
    fs::path clip300 = folder / "clip300.mov";  // 300 frames, 400 x 423 (a sitting cat's height)

    BenchFiles() {
        fs::create_directories(folder);
        if (!testsupport::writeMovie(clip60, clipFixture(400, 400, 60)) ||
            !testsupport::writeMovie(clip300, clipFixture(400, 423, 300))) {
            std::fprintf(stderr, "movie_bench: cannot write the fixture movies\n");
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

// Arg: the divisor of each side (1: the movie's own 400 x 400, 4: the on-screen quarter).
void decodeClip(benchmark::State& state) {
    const int divisor = static_cast<int>(state.range(0));
    auto movie = FfmpegMovieFile::open(files().clip60);
    if (!movie) return state.SkipWithError("cannot open the fixture movie");
    const MoviePixelSize size{400 / divisor, 400 / divisor};
    for (auto _ : state) {
        for (int i = 0; i < 60; ++i) {
            auto frame = (*movie)->decodeFrame(i, size);
            if (!frame) return state.SkipWithError("a frame failed to decode");
            benchmark::DoNotOptimize(frame->bytes().data());
        }
    }
    state.counters["frames_per_second"] = benchmark::Counter(60.0 * static_cast<double>(state.iterations()),
                                                             benchmark::Counter::kIsRate);
}
BENCHMARK(decodeClip)->Arg(1)->Arg(4)->Unit(benchmark::kMillisecond);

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

int runTool(std::vector<std::string> args) {
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t child = 0;
    if (::posix_spawn(&child, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return -1;
    int status = 0;
    if (::waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

// The ffmpeg tool decoding the same 60 frames to BGRA. Starting the tool costs far more
// than the decoding, so each round also times it stopping after the first frame; the
// difference is its decoding of the other 59.
void ffmpegToolDecodeClip(benchmark::State& state) {
    const auto tool = findTool("ffmpeg");
    if (!tool) {
        state.SkipWithError("the ffmpeg tool is not installed (scripts/setup installs it): comparison skipped");
        return;
    }
    const std::string input = files().clip60.string();
    const std::vector<std::string> all{*tool, "-nostdin", "-v", "error", "-threads", "1", "-i", input,
                                       "-pix_fmt", "bgra", "-f", "null", "-"};
    std::vector<std::string> one = all;
    one.insert(one.end() - 3, {"-frames:v", "1"});
    double allSeconds = 0, oneSeconds = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        const int allStatus = runTool(all);
        const auto t1 = std::chrono::steady_clock::now();
        const int oneStatus = runTool(one);
        const auto t2 = std::chrono::steady_clock::now();
        if (allStatus != 0 || oneStatus != 0) {
            state.SkipWithError("the ffmpeg tool failed");
            return;
        }
        const double a = std::chrono::duration<double>(t1 - t0).count();
        allSeconds += a;
        oneSeconds += std::chrono::duration<double>(t2 - t1).count();
        state.SetIterationTime(a);
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["frames_per_second_with_start"] = 60.0 * n / allSeconds;
    const double decoding = allSeconds - oneSeconds;
    state.counters["frames_per_second_decoding"] = decoding > 0 ? 59.0 * n / decoding : 0.0;
}
BENCHMARK(ffmpegToolDecodeClip)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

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
