// What the web play's planning costs once per page scan. The choice runs every builder
// over the page's elements: measured on a 300-element page where no reactive play fits and
// every ambient play that can find a target finds one (the costly case: a plan per kind,
// one weighted draw), each time from a fresh scheduler so every kind is off its cooldown. The scanner
// merges the page's text fragments into lines: measured on 1,000 fragments in 100 rows.
// The budget is 1 ms for each in a Release build.
// (A blank wait never fits a page this full, so eleven ambient plays take part.)
#include <benchmark/benchmark.h>

#include <vector>

#include "base/RandomSource.hpp"
#include "webplay/WebPageModel.hpp"
#include "webplay/WebPlayConfig.hpp"
#include "webplay/WebPlayScheduler.hpp"
#include "webplay/WebTextLineMerger.hpp"

namespace {

using namespace nappaw;

// A long article in a 1400 by 1000 viewport: a tab bar, text lines with paragraph gaps,
// pictures, videos, links, buttons, input fields and a scroll thumb, 300 elements in all,
// some of them scrolled out of view.
WebPageSnapshot busyPage() {
    WebPageSnapshotFields f;
    f.viewportLeft = 0;
    f.viewportTop = 0;
    f.viewportRight = 1400;
    f.viewportBottom = 1000;
    f.petFoot = {300, 900};
    f.petSize = 104;
    f.secondsSinceUserInput = 40;
    f.secondsSinceTyping = 40;
    f.scrollOnlyReadingSeconds = 90;
    f.hasVisualSlicePermission = true;
    auto add = [&](double l, double t, double r, double b, WebElementKind k, std::optional<double> bright = {},
                   bool animating = false) { f.elements.emplace_back(l, t, r, b, k, bright, animating); };
    for (int i = 0; i < 8; ++i) add(100 + 120 * i, 10, 210 + 120 * i, 40, i == 5 ? WebElementKind::activeTab : WebElementKind::tab);
    add(1385, 120, 1398, 260, WebElementKind::scrollbarThumb);
    int n = 0;
    for (double y = 100; f.elements.size() < 300; y += 36, ++n) {
        switch (n % 12) {
            case 1:
                add(200, y, 300, y + 24, WebElementKind::link);
                add(320, y, 420, y + 30, WebElementKind::button);
                add(440, y, 900, y + 40, WebElementKind::inputBox);
                y += 40;
                break;
            case 3: add(200, y, 1100, y + 60, WebElementKind::paragraphGap); y += 60; break;
            case 5: add(200, y, 500, y + 160, WebElementKind::image, 0.2 + 0.05 * (n % 10)); y += 160; break;
            case 8: add(200, y, 500, y + 120, WebElementKind::video, std::nullopt, true); y += 120; break;
            default: add(200, y, 1100 - 20 * (n % 5), y + 22, WebElementKind::textLine); break;
        }
    }
    f.elements.resize(300);
    // Half the page is scrolled into view; the rest lies below the viewport's bottom.
    for (auto& e : f.elements) {
        if (e.top > 100) {
            e.top -= 40;
            e.bottom -= 40;
        }
    }
    return WebPageSnapshot(std::move(f));
}

void BM_NextPlanBusyPage(benchmark::State& state) {
    const WebPageSnapshot page = busyPage();
    const WebPlayConfig config;
    SeededRandom random(21);
    int ambient = 0;
    for (auto _ : state) {
        WebPlayScheduler scheduler;
        auto plan = scheduler.choosePlan(page, config, 1000, random);
        benchmark::DoNotOptimize(plan);
        if (plan && !WebPlayScheduler::isReactive(plan->kind)) ++ambient;
    }
    int fitting = 0;
    for (WebPlayKind kind : WebPlayScheduler::ambientKinds) {
        WebPlayVariantPicker picker;
        if (buildWebPlayPlan(kind, page, config, picker, random)) ++fitting;
    }
    state.counters["elements"] = static_cast<double>(page.elements.size());
    state.counters["ambientKindsFitting"] = fitting;
    state.counters["ambientShare"] = state.iterations() ? static_cast<double>(ambient) / state.iterations() : 0;
}
BENCHMARK(BM_NextPlanBusyPage)->Unit(benchmark::kMicrosecond);

// 100 rows of ten fragments, most a few points apart (they join), some a wide gap apart.
std::vector<WebElementRect> articleFragments() {
    std::vector<WebElementRect> fragments;
    fragments.reserve(1000);
    for (int row = 0; row < 100; ++row) {
        double x = 40;
        const double top = 80 + 24 * row;
        for (int i = 0; i < 10; ++i) {
            const double width = 30 + 7 * ((row + i) % 9);
            fragments.emplace_back(x, top + (i % 3) * 0.5, x + width, top + 18, WebElementKind::textLine);
            x += width + ((i + row) % 4 == 0 ? 60 : 4);
        }
    }
    // Scan order is the tree's order, not reading order.
    for (std::size_t i = 0; i + 7 < fragments.size(); i += 7) std::swap(fragments[i], fragments[i + 7]);
    return fragments;
}

void BM_MergeLinesThousandFragments(benchmark::State& state) {
    const auto fragments = articleFragments();
    std::size_t lines = 0;
    for (auto _ : state) {
        auto merged = WebTextLineMerger::mergeLines(fragments, 104, WebTextLineMerger::kScannerGapBodies);
        lines = merged.size();
        benchmark::DoNotOptimize(merged);
    }
    state.counters["lines"] = static_cast<double>(lines);
}
BENCHMARK(BM_MergeLinesThousandFragments)->Unit(benchmark::kMicrosecond);

}  // namespace
