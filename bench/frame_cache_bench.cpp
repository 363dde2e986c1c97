// What keeping decoded clip frames costs the main thread: the frames of a few of the built-in
// cat's clips, decoded once beforehand at their own size, taken into a frame cache of the
// app's size (packed, each as it comes, in play order) and handed out again in play order.
// Counters: frames a second, and the bytes a frame is kept in.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <vector>

#include "linux/FfmpegMovieFile.hpp"
#include "stage/CachedMovieService.hpp"

namespace {

using namespace nappaw;
namespace fs = std::filesystem;

struct ClipFrames {
    std::string name;
    std::vector<LayerImage> frames;
};

// A sitting loop, a walk, a groom and a loaf: what a resting cat and its walks play most.
const std::vector<ClipFrames>& clips() {
    static const std::vector<ClipFrames> decoded = [] {
        std::vector<ClipFrames> out;
        for (const char* name : {"raz77_idle_sit_b.mov", "raz77_loco_walkr.mov", "raz77_act_groom.mov",
                                 "raz77_idle_loaf.mov"}) {
            auto movie = FfmpegMovieFile::open(fs::path(LUMARO_BENCH_RESOURCES) / name);
            if (!movie) continue;
            const MovieInfo info = (*movie)->info();
            ClipFrames clip{name, {}};
            for (int i = 0; i < info.frameCount; ++i) {
                auto frame = (*movie)->decodeFrame(i, info.size);
                if (!frame) break;
                clip.frames.push_back(std::move(*frame));
            }
            out.push_back(std::move(clip));
        }
        return out;
    }();
    return decoded;
}

std::size_t frameTotal() {
    std::size_t n = 0;
    for (const ClipFrames& clip : clips()) n += clip.frames.size();
    return n;
}

void fill(MovieFrameCache& cache) {
    for (const ClipFrames& clip : clips())
        for (std::size_t i = 0; i < clip.frames.size(); ++i)
            cache.insert({clip.name, clip.frames[i].width(), clip.frames[i].height(), static_cast<int>(i)},
                         clip.frames[i]);
}

MovieFrameCache appSizedCache() {
    return MovieFrameCache(CachedMovieService::kDefaultFrameBytes,
                           CachedMovieService::kDefaultFrameBytes / CachedMovieService::kMaxMovieShareDivisor);
}

void packingClipFrames(benchmark::State& state) {
    if (clips().size() < 4) return state.SkipWithError("the clips are missing (build lumaro_art_bundle first)");
    std::size_t held = 0, frames = 0, deltas = 0, unpacked = 0;
    for (auto _ : state) {
        MovieFrameCache cache = appSizedCache();
        fill(cache);
        held = cache.bytesHeld();
        frames = cache.frameCount();
        deltas = cache.deltaFrameCount();
        unpacked = cache.unpackedBytesHeld();
    }
    state.counters["frames_per_second"] =
        benchmark::Counter(static_cast<double>(frameTotal() * state.iterations()), benchmark::Counter::kIsRate);
    state.counters["frames_kept"] = static_cast<double>(frames);
    state.counters["kept_bytes_per_frame"] = frames ? static_cast<double>(held) / static_cast<double>(frames) : 0;
    state.counters["packed_share"] = unpacked ? static_cast<double>(held) / static_cast<double>(unpacked) : 0;
    state.counters["as_differences"] = frames ? static_cast<double>(deltas) / static_cast<double>(frames) : 0;
}
BENCHMARK(packingClipFrames)->Unit(benchmark::kMillisecond);

void unpackingClipFrames(benchmark::State& state) {
    if (clips().size() < 4) return state.SkipWithError("the clips are missing (build lumaro_art_bundle first)");
    MovieFrameCache cache = appSizedCache();
    fill(cache);
    std::size_t found = 0;
    for (auto _ : state) {
        found = 0;
        for (const ClipFrames& clip : clips())
            for (std::size_t i = 0; i < clip.frames.size(); ++i) {
                auto frame = cache.find({clip.name, clip.frames[i].width(), clip.frames[i].height(),
                                         static_cast<int>(i)});
                if (frame) ++found;
                benchmark::DoNotOptimize(frame);
            }
    }
    state.counters["frames_per_second"] =
        benchmark::Counter(static_cast<double>(frameTotal() * state.iterations()), benchmark::Counter::kIsRate);
    state.counters["frames_found"] = static_cast<double>(found);
}
BENCHMARK(unpackingClipFrames)->Unit(benchmark::kMillisecond);

}  // namespace
