// What one display frame of a typing session costs the motion loop. The input follows a
// scripted ten-second cycle: typing, a mouse run that moves the paws to the mouse, keys typed
// with the mouse still (taps), a pause, and typing again.
//
// BM_TypingFrame: the companion's part alone: one input sample through the decision model, one
// step of the keys loop and one of the mouse key taps, with the stage's answers (finished paw
// actions, completed mode switches) given at once.
//
// BM_TypingPathFrame: the world's typing path as the motion loop runs it each frame, on a
// headless world with made-up typing clips (see typing_bench_world.hpp): the frame's input
// sample from the fake input source through the world's poll (the companion's step and its
// events on the stage), then the stage step (frame playback, keys loop with its layers, mouse
// scrub and taps, the frames shown on the stage's layers). The run loop's clock moves a frame
// first; nothing else of the world's frame runs.
//
// Counters: "allocsPerFrame", the heap allocations per frame after warm-up; "sessionFrames" and
// "mouseFrames", the shares of frames in a session and with the paws on the mouse. For the
// world also "markFrames", the share of frames that wrote a line to the world's mark log (the
// paws going on, a mode switch: the log keeps its own copy of each line, one allocation a line),
// "allocsPerMarkFrame", and "stageActiveFrames", the share of frames with the stage's paws on.
// A frame that allocates is an error (BM_TypingFrame: any frame; BM_TypingPathFrame: a frame
// without a new mark line).
#include <benchmark/benchmark.h>

#include <array>
#include <csignal>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <new>

#include "characters/PetMarkLog.hpp"
#include "typing/MacTypingCompanion.hpp"
#include "typing_bench_world.hpp"
#include "world/typing/TypingCompanion.hpp"

namespace {

// Heap allocations made, counted by the replaced global allocation functions below.
std::atomic<long long> gAllocations{0};
// Set after warm-up when TYPING_BENCH_TRAP is in the environment: the next allocation raises
// SIGTRAP, so a debugger shows where it comes from (gdb -ex run --args typing_bench ...).
std::atomic<bool> gTrapAllocations{false};

}  // namespace

void* operator new(std::size_t size) {
    gAllocations.fetch_add(1, std::memory_order_relaxed);
    if (gTrapAllocations.load(std::memory_order_relaxed)) std::raise(SIGTRAP);
    void* p = std::malloc(size == 0 ? 1 : size);
    if (!p) throw std::bad_alloc();
    return p;
}
// g++ sees the free() of the replaced operator delete inlined into callers of operator new
// and takes it for a mismatch; these two are a pair.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void operator delete(void* p) noexcept { std::free(p); }
#pragma GCC diagnostic pop
void operator delete(void* p, std::size_t) noexcept { operator delete(p); }

namespace {

using namespace nappaw;

constexpr double kFrame = 1.0 / 60;
constexpr int kFramesPerCycle = 600;
constexpr std::array<int, 6> kLoopExits = {0, 6, 12, 18, 24, 30};

// The scripted input of frame `frame` of the cycle.
void cycleInput(int frame, bool& key, bool& moved) {
    const int f = frame % kFramesPerCycle;
    key = false;
    moved = false;
    if (f < 240) {
        key = f % 7 == 0;  // about 8.5 keys a second
    } else if (f < 300) {
        moved = true;      // a mouse run of 240 pt over one second
    } else if (f < 480) {
        key = f % 9 == 0;  // keys with the mouse still: taps
    } else if (f >= 540) {
        key = f % 6 == 0;  // after a pause
    }
}

struct TypingFrames {
    MacTypingCompanion companion;
    std::uint32_t tick = 0;
    double now = 100;
    double x = 800;
    double y = 500;
    double loopCursor = 0;
    int frame = 0;

    TypingFrames() {
        companion.step(tick, false, false, 0, true, now, x, y);
        companion.forceComeOver();
        advance();
        companion.arrive(now);
    }

    void advance() {
        ++frame;
        now += kFrame;
        bool key = false;
        bool moved = false;
        cycleInput(frame, key, moved);
        if (key) ++tick;
        if (moved) x += 4;
        companion.step(tick, false, false, moved ? 1 : 0, true, now, x, y);
    }

    // One display frame: the sample, the stage's answers, both paw cursors.
    int run() {
        advance();
        if (companion.state() == MacTypingCompanion::InternalState::switching) companion.completeModeSwitch();
        if (companion.isPawPlaying()) companion.pawActionFinished(companion.currentPawSeq(), now);
        if (companion.state() == MacTypingCompanion::InternalState::leaving) companion.retract(now);
        if (!companion.isActive()) {
            companion.forceComeOver();
        } else if (companion.state() == MacTypingCompanion::InternalState::approach) {
            companion.arrive(now);
        }
        const MacTypingLoopStepResult loop = companion.loopStep(0, 30, kLoopExits, loopCursor, 30, kFrame, now);
        loopCursor = loop.frame;
        const MacMouseTapKeyStepResult tap = companion.tapKeyStep(2, 11, true, 30, kFrame, now);
        return loop.displayFrame + tap.displayFrame;
    }
};

void BM_TypingFrame(benchmark::State& state) {
    TypingFrames frames;
    // Warm-up: two whole cycles, so every list has reached its size.
    for (int i = 0; i < 2 * kFramesPerCycle; ++i) frames.run();
    long long sessionFrames = 0;
    long long mouseFrames = 0;
    long long total = 0;
    const long long allocationsBefore = gAllocations.load();
    gTrapAllocations = std::getenv("TYPING_BENCH_TRAP") != nullptr;
    for (auto _ : state) {
        benchmark::DoNotOptimize(frames.run());
        sessionFrames += frames.companion.state() == MacTypingCompanion::InternalState::session ? 1 : 0;
        mouseFrames += frames.companion.phase() == MacTypingPhase::mouse ? 1 : 0;
        ++total;
    }
    gTrapAllocations = false;
    const long long allocations = gAllocations.load() - allocationsBefore;
    const auto share = [&](long long n) { return total > 0 ? static_cast<double>(n) / static_cast<double>(total) : 0; };
    state.counters["allocsPerFrame"] = share(allocations);
    state.counters["sessionFrames"] = share(sessionFrames);
    state.counters["mouseFrames"] = share(mouseFrames);
    if (allocations > 0) state.SkipWithError("heap allocation after warm-up");
}
BENCHMARK(BM_TypingFrame);

struct TypingPathFrames {
    explicit TypingPathFrames(bool wholeFrames) : whole(wholeFrames) {}

    bench::TypingBenchWorld bench;
    PlaygroundWorld& w = bench.world();
    bool ready = bench.startSession();
    bool whole = false;
    int frame = 0;
    double x = 800;

    // One display frame: the clock moves, the input of the frame arrives, the world polls
    // it and steps the stage (whole: the world's motion frame runs, which does both first).
    void run() {
        bool key = false;
        bool moved = false;
        cycleInput(frame++, key, moved);
        if (key) bench.input.pressKeys(1);
        if (moved) {
            x += 4;
            bench.pointer.moveTo({x, 500});
            bench.input.mouseEvents(1);
        }
        bench.loop.advance(kFrame);
        if (whole) {
            bench.frames.fireFrame(bench.loop.uptimeSeconds());
            return;
        }
        w.typingCompanionFamily().pollTypingInputForFrame();
        w.typingCompanionFamily().stepTypingStage(kFrame, bench.loop.uptimeSeconds());
    }
};

// Whether the world's mark log took a new line since take() (its newest line's text, or the
// number of lines, changed: a new line is a new string, so its text lies elsewhere).
struct MarkWatch {
    const PetMarkLog& log;
    const char* newest = nullptr;
    std::size_t count = 0;

    void take() {
        const auto& entries = log.entries();
        newest = entries.empty() ? nullptr : entries.back().text.data();
        count = entries.size();
    }
    bool changed() const {
        const auto& entries = log.entries();
        return entries.size() != count || (entries.empty() ? nullptr : entries.back().text.data()) != newest;
    }
};

void runTypingPath(benchmark::State& state, bool wholeFrames) {
    TypingPathFrames frames(wholeFrames);
    if (!frames.ready) {
        state.SkipWithError("the typing session did not start");
        return;
    }
    for (int i = 0; i < 2 * kFramesPerCycle; ++i) frames.run();
    long long sessionFrames = 0;
    long long mouseFrames = 0;
    long long activeFrames = 0;
    long long markFrames = 0;
    long long markAllocations = 0;
    long long otherAllocations = 0;
    long long total = 0;
    MarkWatch marks{frames.w.eventLog()};
    const bool trap = std::getenv("TYPING_BENCH_TRAP") != nullptr;
    gTrapAllocations = trap;
    for (auto _ : state) {
        marks.take();
        const long long before = gAllocations.load(std::memory_order_relaxed);
        frames.run();
        const long long made = gAllocations.load(std::memory_order_relaxed) - before;
        if (marks.changed()) {
            ++markFrames;
            markAllocations += made;
        } else {
            otherAllocations += made;
        }
        const MacTypingCompanion& c = frames.w.typingCompanionFamily().typingCompanion();
        sessionFrames += c.state() == MacTypingCompanion::InternalState::session ? 1 : 0;
        mouseFrames += c.phase() == MacTypingPhase::mouse ? 1 : 0;
        activeFrames += frames.w.typingCompanionFamily().typingStepPhase() == TypingCompanion::Phase::active ? 1 : 0;
        ++total;
    }
    gTrapAllocations = false;
    const auto share = [&](long long n) { return total > 0 ? static_cast<double>(n) / static_cast<double>(total) : 0; };
    state.counters["allocsPerFrame"] = share(markAllocations + otherAllocations);
    state.counters["allocsPerMarkFrame"] =
        markFrames > 0 ? static_cast<double>(markAllocations) / static_cast<double>(markFrames) : 0;
    state.counters["markFrames"] = share(markFrames);
    state.counters["sessionFrames"] = share(sessionFrames);
    state.counters["mouseFrames"] = share(mouseFrames);
    state.counters["stageActiveFrames"] = share(activeFrames);
    if (frames.bench.frames.made() != 1) state.SkipWithError("the world rebuilt its frame source");
    if (otherAllocations > 0 && !wholeFrames && !trap) state.SkipWithError("heap allocation after warm-up");
}

void BM_TypingPathFrame(benchmark::State& state) { runTypingPath(state, false); }
BENCHMARK(BM_TypingPathFrame);

// The world's whole motion frame while it types (the typing path, then the rest of the
// world's step); for comparison, its allocations are shown but not held to zero.
void BM_TypingMotionFrame(benchmark::State& state) { runTypingPath(state, true); }
BENCHMARK(BM_TypingMotionFrame);

}  // namespace
