#include "webplay/WebPlayScheduler.hpp"

#include <algorithm>
#include <cmath>
#include <vector>

#include "base/RandomSource.hpp"
#include "webplay/WebPlayElementPlans.hpp"
#include "webplay/WebPlayTextPlans.hpp"

namespace nappaw {

namespace {

// An ambient kind waits at least this share of the repeat cooldown after its own play.
constexpr double kRepeatShare = 0.45;
constexpr double kLeastAutonomousWeight = 0.01;
// No play on a viewport smaller than this many pet sizes either way.
constexpr double kLeastViewportPetSizes = 1.2;
constexpr double kGlanceChance = 0.45;

struct ScheduledCandidate {
    WebPlayPlan plan;
    WebPlayVariantPicker picker;
    double weight;
};

}  // namespace

bool WebPlayScheduler::isReactive(WebPlayKind kind) {
    return std::find(reactiveKinds.begin(), reactiveKinds.end(), kind) != reactiveKinds.end();
}

bool WebPlayScheduler::isReady(WebPlayKind kind, const WebPlayConfig& config, WebPlayDevBoost devBoost,
                               double now) const {
    const double f = devBoost == WebPlayDevBoost::on ? 1 / std::max(config.devWeightBoost, 1.0) : 1.0;
    const bool reactive = isReactive(kind);
    if (!reactive && config.globalCooldownSeconds * f > now - lastAnyPlayAt) return false;
    const auto it = lastPlayAtByKind.find(kind);
    const double last = it == lastPlayAtByKind.end() ? kNever : it->second;
    const double cooldown = config.cooldown(kind);
    const double gap = reactive ? f * cooldown : f * std::max(cooldown, kRepeatShare * config.repeatCooldownSeconds);
    return now - last >= gap;
}

void WebPlayScheduler::markPlayed(WebPlayKind kind, double at) {
    lastAnyPlayAt = at;
    lastPlayAtByKind[kind] = at;
}

std::optional<WebPlayPlan> WebPlayScheduler::nextPlan(const WebPageSnapshot& snapshot, const WebPlayConfig& config,
                                                      WebPlayDevBoost devBoost, double now, RandomSource& random) {
    if (snapshot.isBlockedByPrivacyOrFocus || snapshot.isSecureInputFocused) return std::nullopt;

    for (const WebPlayKind kind : reactiveKinds) {
        if (!isReady(kind, config, devBoost, now)) continue;
        if (auto plan = buildWebPlayPlan(kind, snapshot, config, variantPicker, random)) {
            markPlayed(kind, now);
            return plan;
        }
    }

    double base = std::max(config.autonomousWeight, kLeastAutonomousWeight);
    if (devBoost == WebPlayDevBoost::on) base *= std::max(config.devWeightBoost, 1.0);
    std::vector<ScheduledCandidate> candidates;
    for (const WebPlayKind kind : ambientKinds) {
        if (!isReady(kind, config, devBoost, now)) continue;
        WebPlayVariantPicker picker = variantPicker;
        if (auto plan = buildWebPlayPlan(kind, snapshot, config, picker, random)) {
            candidates.push_back({std::move(*plan), std::move(picker), config.weight(kind) * base});
        }
    }
    if (candidates.empty()) return std::nullopt;

    double sum = 0;
    for (const auto& c : candidates) sum += c.weight;
    // Only vanishingly small weights can underflow the total; then nothing is drawn and
    // the scheduler stays as it was.
    if (!(sum > 0) || !std::isfinite(sum)) return std::nullopt;
    double r = random.uniform(0, sum);
    std::size_t chosen = candidates.size() - 1;
    for (std::size_t i = 0; i < candidates.size(); ++i) {
        r -= candidates[i].weight;
        if (r <= 0) {
            chosen = i;
            break;
        }
    }
    ScheduledCandidate& winner = candidates[chosen];
    variantPicker = std::move(winner.picker);
    markPlayed(winner.plan.kind, now);
    return std::move(winner.plan);
}

std::optional<WebPlayPlan> WebPlayScheduler::choosePlan(const WebPageSnapshot& snapshot, const WebPlayConfig& config,
                                                        double now, RandomSource& random) {
    return nextPlan(snapshot, config, WebPlayDevBoost::off, now, random);
}

std::optional<WebPlayPlan> buildWebPlayPlan(WebPlayKind kind, const WebPageSnapshot& snapshot,
                                            const WebPlayConfig& config, WebPlayVariantPicker& picker,
                                            RandomSource& random) {
    if (snapshot.isBlockedByPrivacyOrFocus || snapshot.isSecureInputFocused) return std::nullopt;
    const double least = kLeastViewportPetSizes * snapshot.petSize;
    const double width = std::max(snapshot.viewportRight - snapshot.viewportLeft, 0.0);
    const double height = std::max(snapshot.viewportBottom - snapshot.viewportTop, 0.0);
    // Written so that a non-finite viewport refuses too.
    if (!(width >= least) || !(height >= least)) return std::nullopt;

    WebPlayPlanDraws draws;
    draws.stareSeconds = webplan::drawClosed(random, config.stareMinSeconds, config.stareMaxSeconds);
    draws.glanceAtUserAfter = random.nextUnit() < kGlanceChance;

    switch (kind) {
        case WebPlayKind::push: return buildPushPlan(snapshot, config, picker, random, draws);
        case WebPlayKind::swat: return buildSwatPlan(snapshot, config, picker, random, draws);
        case WebPlayKind::imagenap: return buildImageNapPlan(snapshot, config, picker, random, draws);
        case WebPlayKind::watch: return buildWatchPlan(snapshot, config, picker, random, draws);
        case WebPlayKind::pounce: return buildPouncePlan(snapshot, config, picker, random, draws);
        case WebPlayKind::tabs: return buildTabsPlan(snapshot, config, picker, random, draws);
        case WebPlayKind::gapnap: return buildGapNapPlan(snapshot, config, picker, random, draws);
        case WebPlayKind::startle: return buildStartlePlan(snapshot, config, picker, random);
        case WebPlayKind::blankwait: return buildBlankWaitPlan(snapshot, config, picker, random);
        case WebPlayKind::inputwatch: return buildInputWatchPlan(snapshot, config, picker, random, draws);
        case WebPlayKind::surf: return buildSurfPlan(snapshot, config, picker, random);
        case WebPlayKind::cornerrub: return buildCornerRubPlan(snapshot, config, picker, random, draws);
        case WebPlayKind::linktease: return buildLinkTeasePlan(snapshot, config, picker, random, draws);
        case WebPlayKind::scrolltrack: return buildScrollTrackPlan(snapshot, config, picker, random, draws);
        case WebPlayKind::imagesniff: return buildImageSniffPlan(snapshot, config, picker, random, draws);
    }
    return std::nullopt;
}

}  // namespace nappaw
