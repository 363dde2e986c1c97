#pragma once
// Whether the pet plays with the frontmost page now, and with what. The three reactive
// plays (startle at a nearby click, pounce on a held selection, surf on a scrolled line)
// are tried first, in that order, and win outright; otherwise every ambient play off its
// cooldowns whose builder finds something on the page is a candidate, and one is drawn
// in proportion to its weight. Pure apart from the random source and the scheduler's own
// memory (last plays, last variants); times are uptime seconds from the caller.
//
// Random draws come in this order: per builder call the stare, the glance, then the
// builder's own draws (variant, durations); after the ambient pass one weighted draw.
#include <array>
#include <map>
#include <optional>

#include "webplay/WebPageModel.hpp"
#include "webplay/WebPlayConfig.hpp"
#include "webplay/WebPlayKinds.hpp"

namespace nappaw {

class RandomSource;

// The developer boost shortens cooldowns and raises weights; the app has no developer
// mode, so the runtime's choice always passes `off`.
enum class WebPlayDevBoost { off, on };

struct WebPlayScheduler {
    // A time long past: nothing waits for a kind that never played.
    static constexpr double kNever = -1e9;
    static constexpr std::array<WebPlayKind, 3> reactiveKinds = {
        WebPlayKind::startle, WebPlayKind::pounce, WebPlayKind::surf};
    static constexpr std::array<WebPlayKind, 12> ambientKinds = {
        WebPlayKind::push,      WebPlayKind::swat,        WebPlayKind::imagenap,
        WebPlayKind::watch,     WebPlayKind::tabs,        WebPlayKind::gapnap,
        WebPlayKind::blankwait, WebPlayKind::inputwatch,  WebPlayKind::cornerrub,
        WebPlayKind::linktease, WebPlayKind::scrolltrack, WebPlayKind::imagesniff};

    double lastAnyPlayAt = kNever;                 // uptime of the last play of any kind
    std::map<WebPlayKind, double> lastPlayAtByKind;  // missing: kNever
    WebPlayVariantPicker variantPicker;

    static bool isReactive(WebPlayKind kind);

    // Off every cooldown that applies to the kind: reactive kinds wait only for their own
    // cooldown; ambient kinds also for the global one and for 0.45 of the repeat cooldown.
    bool isReady(WebPlayKind kind, const WebPlayConfig& config, WebPlayDevBoost devBoost,
                 double now) const;
    void markPlayed(WebPlayKind kind, double at);

    // One plan or nothing. Cooldowns count from the moment a plan is handed out. Without
    // a plan the scheduler is left exactly as it was.
    std::optional<WebPlayPlan> nextPlan(const WebPageSnapshot& snapshot, const WebPlayConfig& config,
                                        WebPlayDevBoost devBoost, double now, RandomSource& random);
    // The runtime's choice after a page scan: nextPlan without the developer boost.
    std::optional<WebPlayPlan> choosePlan(const WebPageSnapshot& snapshot, const WebPlayConfig& config,
                                          double now, RandomSource& random);

    friend bool operator==(const WebPlayScheduler&, const WebPlayScheduler&) = default;
};

// The shared entry of the fifteen plan builders: refuses a blocked or secure snapshot and
// a viewport smaller than 1.2 pet sizes, draws the stare and the glance (always, also when
// the builder then finds nothing), and runs the kind's builder.
std::optional<WebPlayPlan> buildWebPlayPlan(WebPlayKind kind, const WebPageSnapshot& snapshot,
                                            const WebPlayConfig& config, WebPlayVariantPicker& picker,
                                            RandomSource& random);

}  // namespace nappaw
