/*
 * Maps poses to text and JSON, and replaces a pose that a skin lacks with one it can draw. Both
 * text directions go through one name table; an unknown name becomes an empty optional or, in
 * JSON, an exception. Replacement looks for the pose itself in the supported set, then walks that
 * pose's fixed list of substitutes.
 */
#include "characters/CharacterState.hpp"

#include <nlohmann/json.hpp>

namespace nappaw {

namespace {
// Indexed by the enum's numeric value: the order must follow CharacterState, or poses would be
// written under wrong names.
constexpr std::array<std::string_view, 16> kStateRawValues = {
    "idle",     "squished", "stretched", "happy",       "dozing", "waking",
    "glassPress", "glassBump", "sulk",   "angry",       "deflated", "poke",
    "stretchYawn", "hit",   "visitOut",  "visitIn",
};

using S = CharacterState;
// Each list is complete and ends in idle, because resolved does not go on to the list of a
// substitute.
constexpr std::array<S, 1> kToIdle = {S::idle};
constexpr std::array<S, 2> kWaking = {S::happy, S::idle};
constexpr std::array<S, 2> kGlass = {S::squished, S::idle};
constexpr std::array<S, 2> kSulk = {S::stretched, S::idle};
constexpr std::array<S, 2> kAngry = {S::squished, S::idle};
constexpr std::array<S, 3> kDeflated = {S::sulk, S::stretched, S::idle};
constexpr std::array<S, 3> kPoke = {S::glassBump, S::squished, S::idle};
constexpr std::array<S, 3> kStretchYawn = {S::waking, S::happy, S::idle};
constexpr std::array<S, 4> kHit = {S::glassBump, S::angry, S::squished, S::idle};
constexpr std::array<S, 2> kVisit = {S::happy, S::idle};
}  // namespace

std::string_view rawValue(CharacterState state) {
    return kStateRawValues[static_cast<std::size_t>(state)];
}

std::optional<CharacterState> characterStateFromRawValue(std::string_view text) {
    for (CharacterState state : kAllCharacterStates) {
        if (rawValue(state) == text) return state;
    }
    return std::nullopt;
}

void to_json(nlohmann::json& j, CharacterState state) { j = std::string(rawValue(state)); }

// JSON that is not a string throws inside get_ref, an unknown name throws here; state is assigned
// last, so it keeps its old value on failure.
void from_json(const nlohmann::json& j, CharacterState& state) {
    const auto parsed = characterStateFromRawValue(j.get_ref<const std::string&>());
    if (!parsed) throw nlohmann::json::other_error::create(501, "unknown character state", &j);
    state = *parsed;
}

namespace CharacterStates {

const CharacterStateSet& basicStates() {
    // Takes the first six entries, idle to waking, so reordering kAllCharacterStates changes this
    // set.
    static const CharacterStateSet states(kAllCharacterStates.begin(), kAllCharacterStates.begin() + 6);
    return states;
}

const CharacterStateSet& allStates() {
    static const CharacterStateSet states(kAllCharacterStates.begin(), kAllCharacterStates.end());
    return states;
}

std::span<const CharacterState> fallbackChain(CharacterState state) {
    switch (state) {
        case S::idle: return {};
        case S::squished:
        case S::stretched:
        case S::happy:
        case S::dozing: return kToIdle;
        case S::waking: return kWaking;
        case S::glassPress:
        case S::glassBump: return kGlass;
        case S::sulk: return kSulk;
        case S::angry: return kAngry;
        case S::deflated: return kDeflated;
        case S::poke: return kPoke;
        case S::stretchYawn: return kStretchYawn;
        case S::hit: return kHit;
        case S::visitOut:
        case S::visitIn: return kVisit;
    }
    return {};
}

// With basicStates, hit tries glassBump and angry, finds neither, and becomes squished.
CharacterState resolved(CharacterState state, const CharacterStateSet& supported) {
    if (supported.contains(state)) return state;
    for (CharacterState candidate : fallbackChain(state)) {
        if (supported.contains(candidate)) return candidate;
    }
    // Reached when the set lacks idle too, as an empty one does; the result is then not in the
    // set.
    return CharacterState::idle;
}

}  // namespace CharacterStates

}  // namespace nappaw
