// The progress bars of the windows in front: one bounded breadth-first walk per window
// under one budget for the whole scan, each bar's value read through its Value interface.
#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>

#include "base/RunLoop.hpp"
#include "desktopplay/scan/MacAXDesktopScanner.hpp"

namespace nappaw {

namespace {

// A maximum that is not given reads as a percentage when the value is above this.
constexpr double kProgUnitMax = 1;
constexpr double kProgPercentMax = 100;

// Read whole or never: texts and pictures hold no bars; password texts are never entered.
bool progIsLeaf(AccessibleUiRole role) {
    return role == AccessibleUiRole::staticText || role == AccessibleUiRole::paragraph ||
           role == AccessibleUiRole::label || role == AccessibleUiRole::heading ||
           role == AccessibleUiRole::image || role == AccessibleUiRole::passwordText;
}

std::int64_t progHashSeed(std::int32_t ownerPID, std::uint32_t windowID) {
    // ownerPID > 0 here, so ownerPID × 2^32 + windowID stays within the signed range.
    const std::uint64_t seed = (static_cast<std::uint64_t>(static_cast<std::uint32_t>(ownerPID)) << 32) | windowID;
    return std::bit_cast<std::int64_t>(seed);
}

}  // namespace

std::optional<double> MacAXDesktopScanner::normalizedProgressValue(const AccessibleProgress& progress) {
    if (!progress.current) return std::nullopt;
    const double v = *progress.current;
    const double min = progress.minimum.value_or(0);
    const double max = progress.maximum.value_or(v > kProgUnitMax ? kProgPercentMax : kProgUnitMax);
    if (!std::isfinite(v) || !std::isfinite(min) || !std::isfinite(max) || !(max > min)) return std::nullopt;
    const double span = max - min;
    if (!std::isfinite(span)) return std::nullopt;
    const double share = (v - min) / span;
    if (!std::isfinite(share)) return std::nullopt;
    return std::clamp(share, 0.0, 1.0);
}

void MacAXDesktopScanner::scanTopWindowsProgressBars(std::vector<MacDirectProgressCandidate> candidates,
                                                     PlaygroundQuartzSpace space,
                                                     std::function<void(std::vector<MacDirectProgressBar>)> completion) {
    if (!trusted() || candidates.empty()) {
        deliver([completion = std::move(completion)] { completion({}); });
        return;
    }
    if (candidates.size() > kMaxProgressCandidates) candidates.resize(kMaxProgressCandidates);
    tree_.submit([&tree = tree_, &mainLoop = mainLoop_, alive = alive_, granted = granted_,
                  candidates = std::move(candidates), space, seconds = budgets_.progressBarsSeconds,
                  completion = std::move(completion)]() mutable {
        std::vector<MacDirectProgressBar> bars;
        auto finish = [&] {
            mainLoop.post([alive, completion = std::move(completion), bars = std::move(bars)]() mutable {
                if (*alive) completion(std::move(bars));
            });
        };
        if (!granted->load() || !tree.available()) return finish();
        AXScanBudget budget = AXScanBudget::make(kMaxElements, seconds, tree.uptimeSeconds());
        tree.setWorkDeadline(budget.deadlineSeconds);
        for (const MacDirectProgressCandidate& candidate : candidates) {
            if (budget.visited >= budget.maxElements || budget.expired(tree.uptimeSeconds())) break;
            // Kept as the scan has always done: a pid the window list never lists ends it.
            if (candidate.ownerPID <= 0) break;
            tree.setMessageTimeout(kApplicationTimeoutSeconds);
            const AccessibleElement app = tree.application(candidate.ownerPID);
            if (!app) continue;
            Rect client = candidate.quartzRect.inset(candidate.frameExtents);
            if (client.isEmpty()) client = candidate.quartzRect;
            const AccessibleElement root = MacAXDesktopScanner::matchWindowElement(tree, app, client);
            if (!root) continue;
            const std::int64_t seed = progHashSeed(candidate.ownerPID, candidate.windowID);

            std::vector<AccessibleElement> queue{root};
            queue.reserve(kMaxQueuedElements);
            for (std::size_t i = 0; i < queue.size(); ++i) {
                if (budget.visited + 1 > budget.maxElements || budget.expired(tree.uptimeSeconds())) break;
                ++budget.visited;
                const AccessibleElement element = queue[i];
                const AccessibleUiRole role = tree.uiRole(element).value_or(AccessibleUiRole::other);
                if (progIsLeaf(role)) continue;
                if (role == AccessibleUiRole::other) {
                    if (const auto progress = tree.progressBar(element)) {
                        // A bar's own parts are not entered.
                        const auto frame = tree.extents(element);
                        if (!frame || !std::isfinite(frame->minX()) || !std::isfinite(frame->minY()) ||
                            !std::isfinite(frame->width()) || !std::isfinite(frame->height()) ||
                            frame->width() < kProgressBarMinWidth || frame->height() < kProgressBarMinHeight) {
                            continue;
                        }
                        if (const auto value = normalizedProgressValue(*progress)) {
                            bars.push_back({.ownerPID = candidate.ownerPID,
                                            .windowID = candidate.windowID,
                                            .elementHash = geometryHash(seed, *frame),
                                            .playgroundRect = space.playgroundRect(*frame),
                                            .normalizedValue = *value});
                        }
                        continue;
                    }
                }
                if (budget.visited >= budget.maxElements || budget.expired(tree.uptimeSeconds())) continue;
                const int room = kMaxQueuedElements - static_cast<int>(queue.size());
                if (room <= 0) continue;
                const int n = std::min(tree.childCount(element).value_or(0), room);
                for (int c = 0; c < n; ++c) {
                    // One slow application must not hold the queue past the scan's time.
                    if (budget.expired(tree.uptimeSeconds())) break;
                    if (const AccessibleElement child = tree.childAt(element, c)) queue.push_back(child);
                }
            }
        }
        finish();
    });
}

}  // namespace nappaw
