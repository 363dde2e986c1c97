// What the interface stepping's planning costs when a play starts or a perched pet moves on:
// the staircase up a busy window of 200 scanned surfaces (toolbar, tabs, buttons, two
// a table of text rows, cards, inputs and pictures) to its top edge, with two windows in
// front and the cat tree to keep clear of; the nearby hop and the descent over the same
// window. The budget for the staircase is 1 ms in a Release build.
#include <benchmark/benchmark.h>

#include <vector>

#include "base/RandomSource.hpp"
#include "desktopplay/MacUiSteppingPlanner.hpp"

namespace {

using namespace nappaw;
using K = MacUiSurfaceKind;

constexpr double kBenchBody = 104;
constexpr double kWindowLeft = 200;
constexpr double kWindowTop = 100;
constexpr double kWindowRight = 1600;
constexpr double kFloor = 1180;

std::vector<MacUiSurfaceRect> busyWindow() {
    std::vector<MacUiSurfaceRect> s;
    auto add = [&](K kind, double l, double t, double r, double b) { s.push_back({l, t, r, b, kind}); };
    add(K::toolbar, kWindowLeft, kWindowTop + 28, kWindowRight, kWindowTop + 70);
    for (int i = 0; i < 8; ++i) add(K::tab, 240 + 150.0 * i, 180, 380 + 150.0 * i, 210);
    for (int i = 0; i < 12; ++i) add(K::button, 230 + 110.0 * i, 136, 320 + 110.0 * i, 164);
    for (int i = 0; i < 4; ++i) add(K::inputBox, 260 + 320.0 * i, 230, 520 + 320.0 * i, 262);
    for (int i = 0; i < 6; ++i) add(K::card, 1220, 280 + 130.0 * i, 1560, 390 + 130.0 * i);
    for (int i = 0; i < 4; ++i) add(K::mediaFrame, 240 + 240.0 * i, 960, 460 + 240.0 * i, 1080);
    // A table of text rows: six columns, rows 24 pt apart, some cells short.
    for (int row = 0, cells = 0; cells < 165; ++row) {
        for (int column = 0; column < 6 && cells < 165; ++column, ++cells) {
            const double left = 240 + 160.0 * column;
            const double top = 284 + 24.0 * row;
            add(K::textLine, left, top, left + (cells % 7 == 3 ? 90 : 150), top + 18);
        }
    }
    return s;
}

MacUiStaircaseRequest benchStaircase(const std::vector<MacUiSurfaceRect>& surfaces,
                                     const std::vector<MacUiExclusionRect>& inFront,
                                     const std::vector<MacUiExclusionRect>& tree) {
    MacUiStaircaseRequest q;
    q.surfaces = surfaces;
    q.includeWindowTop = true;
    q.exclusions = inFront;
    q.moreExclusions = tree;
    q.hostMinX = kWindowLeft;
    q.hostTopY = kWindowTop;
    q.hostMaxX = kWindowRight;
    q.preferredLo = 500;
    q.preferredHi = 1300;
    q.startX = 900;
    q.startFootY = kFloor;
    q.body = kBenchBody;
    q.stopChance = 0;
    return q;
}

const std::vector<MacUiExclusionRect> kInFront = {{100, 600, 420, 900}, {1400, 150, 1800, 500}};
const std::vector<MacUiExclusionRect> kTree = {{20, 700, 180, 1180}};

void BM_PlanSteps200(benchmark::State& state) {
    const std::vector<MacUiSurfaceRect> surfaces = busyWindow();
    const MacUiStaircaseRequest q = benchStaircase(surfaces, kInFront, kTree);
    SeededRandom random(42);
    std::size_t planned = 0;
    for (auto _ : state) {
        auto plan = MacUiSteppingPlanner::planSteps(q, random);
        planned += plan ? plan->size() : 0;
        benchmark::DoNotOptimize(plan);
    }
    state.counters["surfaces"] = static_cast<double>(surfaces.size());
    state.counters["steps"] = benchmark::Counter(static_cast<double>(planned), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_PlanSteps200)->Unit(benchmark::kMicrosecond);

void BM_PlanNearbyHop200(benchmark::State& state) {
    const std::vector<MacUiSurfaceRect> surfaces = busyWindow();
    MacUiNearbyHopRequest q;
    q.surfaces = surfaces;
    q.exclusions = kInFront;
    q.moreExclusions = kTree;
    q.hostMinX = kWindowLeft;
    q.hostTopY = kWindowTop;
    q.hostMaxX = kWindowRight;
    q.x = 600;
    q.footY = 620;
    q.body = kBenchBody;
    q.stopChance = 0;
    SeededRandom random(7);
    for (auto _ : state) {
        auto plan = MacUiSteppingPlanner::planNearbyHop(q, random);
        benchmark::DoNotOptimize(plan);
    }
}
BENCHMARK(BM_PlanNearbyHop200)->Unit(benchmark::kMicrosecond);

void BM_PlanDescent200(benchmark::State& state) {
    const std::vector<MacUiSurfaceRect> surfaces = busyWindow();
    MacUiDescentRequest q;
    q.surfaces = surfaces;
    q.exclusions = kInFront;
    q.moreExclusions = kTree;
    q.hostMinX = kWindowLeft;
    q.hostTopY = kWindowTop;
    q.hostMaxX = kWindowRight;
    q.startX = 900;
    q.startFootY = 180;
    q.targetFootY = kFloor;
    q.preferredLo = 200;
    q.preferredHi = 1700;
    q.body = kBenchBody;
    SeededRandom random(11);
    for (auto _ : state) {
        auto plan = MacUiSteppingPlanner::planDescent(q, random);
        benchmark::DoNotOptimize(plan);
    }
}
BENCHMARK(BM_PlanDescent200)->Unit(benchmark::kMicrosecond);

}  // namespace
