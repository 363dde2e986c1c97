// What building the cat's clip catalog costs at start-up: a generated main manifest of 400
// clips with hit masks (40 × 40 grid, one mask per 6 frames), plus its movie placeholders.
// Reports the heap the built catalog keeps as the counter "catalogBytes".
#include <benchmark/benchmark.h>

#include <malloc.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <new>
#include <string>
#include <unistd.h>

#include "clips/Diz77ClipCatalog.hpp"
#include "platform/ResourceFolder.hpp"

namespace {

// Heap bytes in use, counted by the replaced global allocation functions below.
std::atomic<long long> gLiveBytes{0};

}  // namespace

void* operator new(std::size_t size) {
    void* p = std::malloc(size == 0 ? 1 : size);
    if (!p) throw std::bad_alloc();
    gLiveBytes += static_cast<long long>(malloc_usable_size(p));
    return p;
}
// g++ sees the free() of the replaced operator delete inlined into callers of operator new
// and takes it for a mismatch; these two are a pair.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void operator delete(void* p) noexcept {
    if (!p) return;
    gLiveBytes -= static_cast<long long>(malloc_usable_size(p));
    std::free(p);
}
#pragma GCC diagnostic pop
void operator delete(void* p, std::size_t) noexcept { operator delete(p); }

namespace {

constexpr int kClipCount = 400;
constexpr int kFramesPerClip = 60;
constexpr int kMaskGrid = 40;
constexpr int kMaskStride = 6;

std::string base64(const std::string& bytes) {
    static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    for (std::size_t i = 0; i < bytes.size(); i += 3) {
        const auto at = [&](std::size_t k) { return k < bytes.size() ? static_cast<unsigned char>(bytes[k]) : 0u; };
        const unsigned group = at(i) << 16 | at(i + 1) << 8 | at(i + 2);
        out += kAlphabet[group >> 18 & 63];
        out += kAlphabet[group >> 12 & 63];
        out += i + 1 < bytes.size() ? kAlphabet[group >> 6 & 63] : '=';
        out += i + 2 < bytes.size() ? kAlphabet[group & 63] : '=';
    }
    return out;
}

std::string generatedManifest() {
    const int masksPerClip = kFramesPerClip / kMaskStride;
    const std::size_t maskBytes = static_cast<std::size_t>(masksPerClip) * (kMaskGrid * kMaskGrid + 7) / 8;
    std::string json = R"({"sitHeight":423,"maskGrid":40,"maskStride":6,"clips":[)";
    for (int i = 0; i < kClipCount; ++i) {
        std::string masks(maskBytes, '\0');
        for (std::size_t b = 0; b < masks.size(); ++b) masks[b] = static_cast<char>((b * 31 + i) & 0xFF);
        const std::string id = "clip" + std::to_string(i);
        if (i) json += ',';
        json += R"({"id":")" + id + R"(","file":")" + id + R"(","frames":60,"fps":24,"width":420,"height":440,)"
                R"("anchorX":210,"footY":400,"nativeFacingLeft":false,"exits":[0,12,24,36,48,59],)"
                R"("activeStart":6,"activeEnd":54,"frameScale":[1,1,1,1,1,1,1,1],"masks":")" +
                base64(masks) + R"(","walk":{"loopStart":2,"loopEnd":40,"dx":[)";
        for (int f = 0; f < kFramesPerClip; ++f) {
            if (f) json += ',';
            json += std::to_string(f * 3);
        }
        json += "]}}";
    }
    return json + "]}";
}

// The generated resource folder, written once per run.
struct GeneratedResources {
    std::filesystem::path root;
    std::size_t manifestBytes = 0;

    GeneratedResources() {
        root = std::filesystem::temp_directory_path() / ("lumaro-clips-bench-" + std::to_string(::getpid()));
        std::filesystem::create_directories(root);
        const std::string manifest = generatedManifest();
        manifestBytes = manifest.size();
        std::ofstream(root / "raz77_clips.json", std::ios::binary) << manifest;
        for (int i = 0; i < kClipCount; ++i) std::ofstream(root / ("clip" + std::to_string(i) + ".mov"));
    }
    ~GeneratedResources() {
        std::error_code ec;
        std::filesystem::remove_all(root, ec);
    }
};

const GeneratedResources& resources() {
    static const GeneratedResources generated;
    return generated;
}

void BM_BuildCatCatalog(benchmark::State& state) {
    const nappaw::DirectoryResourceFolder folder(resources().root);
    long long catalogBytes = 0;
    std::size_t clips = 0;
    for (auto _ : state) {
        const long long before = gLiveBytes.load();
        nappaw::Diz77ClipCatalogCache cache(&folder);
        const auto catalog = cache.shared77();
        benchmark::DoNotOptimize(catalog.get());
        catalogBytes = gLiveBytes.load() - before;
        clips = catalog->manifest.clipsByID.size();
    }
    state.counters["clips"] = static_cast<double>(clips);
    state.counters["catalogBytes"] = static_cast<double>(catalogBytes);
    state.counters["manifestBytes"] = static_cast<double>(resources().manifestBytes);
}
BENCHMARK(BM_BuildCatCatalog)->Unit(benchmark::kMillisecond);

// Decoding and building alone, from text in memory, without the movie checks.
void BM_DecodeManifestFromMemory(benchmark::State& state) {
    const std::string manifest = generatedManifest();
    for (auto _ : state) {
        nappaw::Diz77ClipManifest built(manifest, std::nullopt, nullptr, nappaw::MovieCheck::skip,
                                        nappaw::TypingClips::skip);
        benchmark::DoNotOptimize(built.clipsByID.size());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(manifest.size()));
}
BENCHMARK(BM_DecodeManifestFromMemory)->Unit(benchmark::kMillisecond);

// A hit mask as the silhouette hit test asks for it.
void BM_HitMask(benchmark::State& state) {
    const std::string manifest = generatedManifest();
    const nappaw::Diz77ClipManifest built(manifest, std::nullopt, nullptr, nappaw::MovieCheck::skip,
                                          nappaw::TypingClips::skip);
    std::int64_t index = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(built.hitMask("clip123", index++ % 10));
    }
}
BENCHMARK(BM_HitMask);

}  // namespace
