/*
 * Turns the typing enums into text names and back. Each rawValue switch is the only table of names
 * for its enum; the FromRaw functions search the matching kAll array through it, so both
 * directions stay in step. A new enumerator needs a case here and an entry in its array, or it
 * prints the fallback name or cannot be parsed.
 */
#include "typing/MacTypingTypes.hpp"

namespace nappaw {

namespace {

// The match is exact and case-sensitive: "keys" is found, while "Keys" or an empty string gives
// nullopt.
template <typename E, std::size_t N>
std::optional<E> fromRaw(const std::array<E, N>& all, std::string_view raw) {
    for (const E value : all) {
        // The first match wins, so two values of one enum must not share a name.
        if (rawValue(value) == raw) return value;
    }
    return std::nullopt;
}

}  // namespace

std::string_view rawValue(MacTypingPhase phase) {
    switch (phase) {
        case MacTypingPhase::off: return "off";
        case MacTypingPhase::approach: return "approach";
        case MacTypingPhase::settle: return "settle";
        case MacTypingPhase::keys: return "keys";
        case MacTypingPhase::mouse: return "mouse";
        case MacTypingPhase::rest: return "rest";
        case MacTypingPhase::switching: return "switching";
        case MacTypingPhase::leaving: return "leaving";
        case MacTypingPhase::cooldown: return "cooldown";
    }
    // Reached only by a value outside the enumerators, such as a cast integer; it then reads as
    // off.
    return "off";
}

std::string_view rawValue(MacTypingMode mode) {
    // Everything other than mouse reads as "keys", so a third mode would need its own branch.
    return mode == MacTypingMode::mouse ? "mouse" : "keys";
}

std::string_view rawValue(MacTypingEvent event) {
    switch (event) {
        case MacTypingEvent::comeOver: return "comeOver";
        case MacTypingEvent::pawsOn: return "pawsOn";
        case MacTypingEvent::strikeRight: return "strikeRight";
        case MacTypingEvent::strikeLeft: return "strikeLeft";
        case MacTypingEvent::tapKey: return "tapKey";
        case MacTypingEvent::mousePress: return "mousePress";
        case MacTypingEvent::pushLeft: return "pushLeft";
        case MacTypingEvent::pushRight: return "pushRight";
        case MacTypingEvent::toMouse: return "toMouse";
        case MacTypingEvent::toKeys: return "toKeys";
        case MacTypingEvent::pawsRest: return "pawsRest";
        case MacTypingEvent::retract: return "retract";
        case MacTypingEvent::aborted: return "aborted";
        case MacTypingEvent::reminderNow: return "reminderNow";
    }
    return "comeOver";
}

std::string_view rawValue(MacTypingLoopPhase phase) {
    switch (phase) {
        case MacTypingLoopPhase::typing: return "typing";
        case MacTypingLoopPhase::settling: return "settling";
        case MacTypingLoopPhase::hoverWait: return "hoverWait";
    }
    // The fallback here is the last enumerator, not the first as for the phase and the event.
    return "hoverWait";
}

std::optional<MacTypingPhase> macTypingPhaseFromRaw(std::string_view raw) { return fromRaw(kAllMacTypingPhases, raw); }
std::optional<MacTypingMode> macTypingModeFromRaw(std::string_view raw) { return fromRaw(kAllMacTypingModes, raw); }
std::optional<MacTypingEvent> macTypingEventFromRaw(std::string_view raw) { return fromRaw(kAllMacTypingEvents, raw); }
std::optional<MacTypingLoopPhase> macTypingLoopPhaseFromRaw(std::string_view raw) {
    return fromRaw(kAllMacTypingLoopPhases, raw);
}

}  // namespace nappaw
