// Behaviours read tuning values per frame, from any thread: a lookup must stay one hash
// lookup under the lock, without allocation.
#include <benchmark/benchmark.h>

#include "motion/MacMotionParamsStore.hpp"
#include "motion/SeamlessMotionDirector.hpp"

using namespace nappaw;

static void BM_TuningValueLookup(benchmark::State& state) {
    MacMotionParamsStore store;
    for (auto _ : state) benchmark::DoNotOptimize(store.value("typingTailDampingTauSeconds"));
}
BENCHMARK(BM_TuningValueLookup);

static void BM_InterruptDecision(benchmark::State& state) {
    const SeamlessClipTiming timing(120, 30, 4, 110, {20, 40, 60, 80, 100});
    double frame = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(SeamlessMotionDirector::decideInterrupt(
            SeamlessInterruptPriority::ambient, SeamlessInterruptPriority::user, false, timing, true, frame));
        frame = frame > 118 ? 0 : frame + 0.7;
    }
}
BENCHMARK(BM_InterruptDecision);
