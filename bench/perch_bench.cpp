// What the window list costs the perching pet on a desktop of 40 other windows (started by
// bench/perch_windows.sh): `perchCandidates`, the whole list read into candidates with their
// free spans (asked when the pet looks for a window to reach, or falls), and `sampleNow`, the
// one-window read each frame while the pet hangs, climbs or strolls on a window. Goals:
// medians of at most 5 ms and 0.5 ms.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>

#include <xcb/xcb.h>

#include "base/RandomSource.hpp"
#include "linux/X11WindowList.hpp"
#include "platform/fake/ManualRunLoop.hpp"
#include "windows/WindowPerchReading.hpp"
#include "windows/WindowPerchTracker.hpp"

namespace {

using namespace nappaw;

// The desktop the script made: at least this many helper windows.
constexpr std::size_t kHelperWindows = 40;
// The pet's size and the furniture's place on the floor, as the app has them by default.
constexpr double kPetSizePt = 104;
constexpr double kFurnitureWidthPt = 247;
constexpr double kFurnitureHeightPt = 320;

struct Desktop {
    X11WindowList windows;
    ManualRunLoop loop;
    std::unique_ptr<RandomSource> random = makeSystemRandom();
    WindowPerchTracker tracker{loop, *random};
    PerchCandidateInputs inputs;
    std::optional<std::uint32_t> sampledWindow;
    std::string problem;

    Desktop() {
        if (!windows.available()) {
            problem = "no X display ($DISPLAY)";
            return;
        }
        xcb_connection_t* c = xcb_connect(nullptr, nullptr);
        Rect screen;
        if (c && xcb_connection_has_error(c) == 0) {
            const xcb_screen_t* s = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
            screen = Rect(0, 0, s->width_in_pixels, s->height_in_pixels);
        }
        if (c) xcb_disconnect(c);
        if (screen.width() <= 0) {
            problem = "cannot read the screen's size";
            return;
        }
        inputs.space = {.quartzFullFrame = screen, .quartzVisibleFrame = screen};
        inputs.excludingPID = static_cast<std::int32_t>(::getpid());
        inputs.canvasSize = screen.size;
        inputs.petSizePt = kPetSizePt;
        const double groundY = screen.height() - 14;
        inputs.furnitureRect = Rect(screen.width() * 0.75 - kFurnitureWidthPt / 2, groundY - kFurnitureHeightPt,
                                    kFurnitureWidthPt, kFurnitureHeightPt);
        // The tracker as the world wires it: this process's windows left out, the space of
        // the whole screen, the pet on its tree.
        tracker.attachWindowList(windows, [] { return std::make_unique<X11WindowList>(); }, inputs.excludingPID);
        tracker.spaceProvider = [this]() -> std::optional<WindowPerchSpaceSnapshot> {
            return WindowPerchSpaceSnapshot{.space = inputs.space,
                                            .canvasSize = inputs.canvasSize,
                                            .petSize = inputs.petSizePt,
                                            .furnitureRect = inputs.furnitureRect};
        };
        const auto listed = windows.windows(WindowListOptions{});
        if (!listed || listed->size() < kHelperWindows) {
            problem = "fewer than 40 windows listed; run bench/perch_windows.sh";
            return;
        }
        // The window the pet would sit on: the frontmost candidate.
        const auto candidates = tracker.perchCandidates();
        if (candidates.empty()) {
            problem = "no perch candidate among the listed windows";
            return;
        }
        sampledWindow = candidates.front().windowID;
        // While the pet hangs or climbs the world reads its window itself every frame.
        tracker.setMode(WindowPerchTracker::TrackingMode::activeMotion(*sampledWindow),
                        candidates.front().playgroundRect);
    }
};

Desktop& desktop() {
    static Desktop d;
    return d;
}

void BM_perchCandidates(benchmark::State& state) {
    Desktop& d = desktop();
    if (!d.problem.empty()) {
        state.SkipWithError(d.problem.c_str());
        return;
    }
    std::size_t found = 0;
    for (auto _ : state) {
        const auto candidates = d.tracker.perchCandidates();
        found = candidates.size();
        benchmark::DoNotOptimize(candidates.data());
    }
    state.counters["candidates"] = static_cast<double>(found);
}
BENCHMARK(BM_perchCandidates)->Unit(benchmark::kMicrosecond);

void BM_sampleNow(benchmark::State& state) {
    Desktop& d = desktop();
    if (!d.problem.empty()) {
        state.SkipWithError(d.problem.c_str());
        return;
    }
    bool visible = false;
    for (auto _ : state) {
        const auto reading = d.tracker.sampleNow(*d.sampledWindow);
        visible = reading.kind == PerchWindowSnapshot::Kind::visible;
        benchmark::DoNotOptimize(reading);
    }
    if (!visible) state.SkipWithError("the sampled window did not read as visible");
}
BENCHMARK(BM_sampleNow)->Unit(benchmark::kMicrosecond);

}  // namespace
