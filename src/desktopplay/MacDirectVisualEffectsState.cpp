/*
 * Clears the optional effect records and joins the change notices of all six into one callback.
 * Each clear reads its field before writing it, and the fields do not depend on each other. A
 * drawer can subscribe once through subscribeAny and ask hasAnyEffect whether anything remains.
 */
#include "desktopplay/MacDirectVisualEffectsState.hpp"

#include <memory>
#include <utility>
#include <vector>

namespace nappaw {

namespace {

template <class T>
void effectsStateClear(Published<std::optional<T>>& field) {
    // Read first: an effect already gone announces nothing and causes no redraw.
    if (field.value().has_value()) field.set(std::nullopt);
}

}  // namespace

bool MacDirectVisualEffectsState::hasAnyEffect() const {
    return textLineWave_.value().has_value() || uiElementDepress_.value().has_value() ||
           desktopIconPush_.value().has_value() || iconStepShadow_.value().has_value() ||
           dockBounce_.value().has_value() || demoProgressBar_.value().has_value();
}

// The records go one at a time, so a subscribeAny callback runs once for each effect that was
// present, for example twice when a wave and a bounce were showing.
void MacDirectVisualEffectsState::clearAll() {
    clearTextLineWave();
    clearUiElementDepress();
    clearDesktopIconPush();
    effectsStateClear(iconStepShadow_);
    clearDockBounce();
    clearDemoProgressBar();
}

void MacDirectVisualEffectsState::clearTextLineWave() { effectsStateClear(textLineWave_); }
void MacDirectVisualEffectsState::clearUiElementDepress() { effectsStateClear(uiElementDepress_); }
void MacDirectVisualEffectsState::clearDesktopIconPush() { effectsStateClear(desktopIconPush_); }
void MacDirectVisualEffectsState::clearDockBounce() { effectsStateClear(dockBounce_); }
void MacDirectVisualEffectsState::clearDemoProgressBar() { effectsStateClear(demoProgressBar_); }

// The six handlers share one stored fn, so state kept inside it is common to all of them. An empty
// fn would throw when called.
Subscription MacDirectVisualEffectsState::subscribeAny(std::function<void()> fn) const {
    auto shared = std::make_shared<std::function<void()>>(std::move(fn));
    auto subs = std::make_shared<std::vector<Subscription>>();
    subs->reserve(6);
    subs->push_back(textLineWave_.subscribe([shared](const auto&) { (*shared)(); }));
    subs->push_back(uiElementDepress_.subscribe([shared](const auto&) { (*shared)(); }));
    subs->push_back(desktopIconPush_.subscribe([shared](const auto&) { (*shared)(); }));
    subs->push_back(iconStepShadow_.subscribe([shared](const auto&) { (*shared)(); }));
    subs->push_back(dockBounce_.subscribe([shared](const auto&) { (*shared)(); }));
    subs->push_back(demoProgressBar_.subscribe([shared](const auto&) { (*shared)(); }));
    // The closure keeps the vector alive after this function returns; running it drops the six
    // inner subscriptions together.
    return Subscription([subs] { subs->clear(); });
}

}  // namespace nappaw
