// One display frame of the interface-stepping step as the motion loop runs it: the pet
// stands on the fourth step of a sixteen-step staircase over a window of 200 scanned
// surfaces while the element gives way under it (the pause on a step: the wave clock, the
// pet's sink and tilt, the session stored back under its generation). The headless world of
// the typing benchmark carries it; nothing else of the world's frame runs. Goal: < 10 µs.
#include <benchmark/benchmark.h>

#include <vector>

#include "typing_bench_world.hpp"
#include "world/desktopplays/UiStepping.hpp"

namespace {

using nappaw::MacUiHopStep;
using nappaw::MacUiSurfaceKind;
using nappaw::MacUiSurfaceRect;
using nappaw::Rect;
using nappaw::UiStepping;

UiStepping::Session steppingBenchSession(double floorFoot) {
    UiStepping::Session s;
    s.anchor.windowID = 9;
    s.anchor.windowRect = Rect(200, 100, 1000, 760);
    s.hostOwnerPID = 4242;
    s.hostWindowQuartzRect = s.anchor.windowRect;
    s.lastHostWindowRect = s.anchor.windowRect;
    for (int i = 0; i < 200; ++i) {
        const double top = 120 + (i % 40) * 16;
        const double left = 220 + (i / 40) * 150;
        const MacUiSurfaceRect surface{.left = left, .top = top, .right = left + 140, .bottom = top + 14,
                                       .kind = i % 3 == 0 ? MacUiSurfaceKind::button : MacUiSurfaceKind::textLine};
        s.allSurfaces.push_back(surface);
        s.setQuartzRect(surface, Rect(left, top, 140, 14));
    }
    for (int i = 0; i < 16; ++i) {
        const MacUiSurfaceRect& surface = s.allSurfaces[static_cast<std::size_t>(i * 12)];
        s.steps.push_back(MacUiHopStep{.x = surface.midX(), .footY = floorFoot - 40.0 * (i + 1), .surface = surface,
                                       .depressPt = 2, .useStripWave = surface.kind == MacUiSurfaceKind::textLine});
    }
    s.hadScannedSurfaces = true;
    s.allowRowPerch = true;
    s.phase = UiStepping::Session::Phase::pauseOnStep;
    return s;
}

void BM_SteppingStepFrame(benchmark::State& state) {
    nappaw::bench::TypingBenchWorld bench;
    nappaw::PlaygroundWorld& w = bench.world();
    UiStepping& stepping = w.uiSteppingFamily();
    w.setCanvasSize({1440, 900});
    w.setScreenFrames(Rect(0, 0, 1440, 900), Rect(0, 0, 1440, 900));
    const double foot = w.floorY() + 0.44 * w.petSize();
    stepping.commitUiSteppingSession(steppingBenchSession(foot));
    if (!stepping.uiSteppingSession()) {
        state.SkipWithError("no session");
        return;
    }
    // Stand on step 3, its wave running and the pause far from its end.
    UiStepping::Session s = *stepping.uiSteppingSession();
    s.currentStepIndex = 3;
    s.touchdownFiredStepIndex = 3;
    s.activeWaveStepIndex = 3;
    s.waveDuration = 0.58;
    s.waveUsesStrip = true;
    s.settleUntil = 1e12;
    stepping.commitUiSteppingSession(s);
    constexpr double kFrame = 1.0 / 60;
    double now = bench.loop.uptimeSeconds();
    for (auto _ : state) {
        stepping.stepUiStepping(kFrame, now);
        now += kFrame;
    }
    const auto& after = stepping.uiSteppingSession();
    if (!after || after->phase != UiStepping::Session::Phase::pauseOnStep) state.SkipWithError("the pause ended");
}
BENCHMARK(BM_SteppingStepFrame);

}  // namespace
