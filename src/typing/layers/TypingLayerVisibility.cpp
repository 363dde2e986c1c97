/*
 * Decides what the typing layers show next and answers which of them a given state draws. reduce()
 * picks one handler by the event's payload type and returns a whole new state, so mode, clip ID
 * and opacity change together. Presenting events set full opacity or none, a release may hand the
 * tail over to a fade, fade updates lower or end it, and the remaining events hide everything,
 * except that a fade may outlive a switch to a seated idle clip. No state is kept here; the caller
 * stores the result and passes it back in.
 */
#include "typing/layers/TypingLayerVisibility.hpp"

#include <algorithm>
#include <cmath>

namespace nappaw {

namespace {

using Mode = TypingLayerVisibilityMode;
using State = TypingLayerVisibilityState;
using Event = TypingLayerVisibilityEvent;

// Merges the lambdas given to std::visit into one callable, with overload resolution choosing by
// payload type. There is no catch-all lambda, so a payload added to the variant without a handler
// in reduce() fails to compile.
template <typename... Fs>
struct Overloaded : Fs... {
    using Fs::operator()...;
};

// Lists the modes that draw a tail, since only those have one to fade. tailFadeOnly is among them
// so that a second release during a fade continues it instead of hiding it.
bool canHandOverToTailFade(Mode mode) {
    switch (mode) {
        case Mode::layered:
        case Mode::transitionWithLiveTail:
        case Mode::tailFadeOnly:
            return true;
        case Mode::hidden:
        case Mode::singleFrame:
            return false;
    }
    return false;
}

// The match is exact and case-sensitive. Without a clip ID it is false, so switching to no clip
// ends a running fade.
bool isTailFadeIdleClip(const std::optional<std::string>& clipID) {
    if (!clipID) return false;
    const auto& ids = TypingLayerVisibilityReducer::kTailFadeIdleClipIDs;
    return std::find(ids.begin(), ids.end(), std::string_view(*clipID)) != ids.end();
}

}  // namespace

std::string_view rawValue(TypingLayerVisibilityMode mode) {
    switch (mode) {
        case Mode::hidden: return "hidden";
        case Mode::layered: return "layered";
        case Mode::transitionWithLiveTail: return "transitionWithLiveTail";
        case Mode::singleFrame: return "singleFrame";
        case Mode::tailFadeOnly: return "tailFadeOnly";
    }
    return "hidden";
}

bool TypingLayerVisibilityState::showsTailLayer() const {
    switch (mode) {
        case Mode::layered:
        case Mode::transitionWithLiveTail:
            return true;
        case Mode::tailFadeOnly:
            // The comparison is strict and mirrors the cutoff in reduce(): at exactly 0.001 the
            // tail is not drawn.
            return tailOpacity > kVisibleOpacity;
        case Mode::hidden:
        case Mode::singleFrame:
            return false;
    }
    return false;
}

bool TypingLayerVisibilityState::showsTypingFrameLayer() const {
    switch (mode) {
        case Mode::layered:
        case Mode::transitionWithLiveTail:
        case Mode::singleFrame:
            return true;
        case Mode::hidden:
        case Mode::tailFadeOnly:
            return false;
    }
    return false;
}

TypingLayerVisibilityState TypingLayerVisibilityReducer::reduce(const State& state, const Event& event) {
    return std::visit(
        Overloaded{
            [](const Event::PresentLayered& e) { return State{Mode::layered, e.keysClipID, 1}; },
            [](const Event::PresentTransitionWithLiveTail& e) {
                return State{Mode::transitionWithLiveTail, e.keysClipID, 1};
            },
            [&](const Event::UpdateTailFade& e) {
                // A late fade tick must not bring the tail back after another event has hidden or
                // replaced it, so outside a fade the state is returned unchanged.
                if (state.mode != Mode::tailFadeOnly) return state;
                // NaN has to be caught before the clamp: it compares false with everything, so it
                // would slip past the cutoff below and stay in the state.
                if (!std::isfinite(e.opacity)) return State::hiddenState();
                const double opacity = std::clamp(e.opacity, 0.0, 1.0);
                // Ending the fade here also drops the clip ID. For example, 1.4 is clamped to 1
                // and kept, while -0.2 becomes 0 and hides.
                if (opacity <= State::kVisibleOpacity) return State::hiddenState();
                return State{Mode::tailFadeOnly, state.activeKeysClipID, opacity};
            },
            [&](const Event::ReleaseTyping& e) {
                if (e.immediate || !e.keepTailForFade || !state.activeKeysClipID ||
                    !canHandOverToTailFade(state.mode)) {
                    return State::hiddenState();
                }
                // A fade already running goes on from where it is.
                const double o = state.tailOpacity;
                // Layered and live-tail states carry opacity 1 and start the fade at 1.0. A
                // release during a fade at 0.4 stays at 0.4, so the tail does not jump back to
                // full.
                const double opacity = (o > State::kVisibleOpacity && o < 1) ? o : 1.0;
                return State{Mode::tailFadeOnly, state.activeKeysClipID, opacity};
            },
            [&](const Event::SwitchToStageClip& e) {
                // The tail may keep fading over a seated idle; anything else replaces it.
                if (state.mode == Mode::tailFadeOnly && isTailFadeIdleClip(e.clipID)) return state;
                return State::hiddenState();
            },
            [](const Event::PresentSingleFrame&) { return State{Mode::singleFrame, std::nullopt, 0}; },
            [](const Event::FinishToStatic&) { return State::hiddenState(); },
            [](const Event::EvictPool&) { return State::hiddenState(); },
            [](const Event::HidePet&) { return State::hiddenState(); },
            [](const Event::SwitchSkin&) { return State::hiddenState(); },
        },
        event.payload);
}

}  // namespace nappaw
