#pragma once
// The pose the pet shows, and how a pose a skin cannot draw is replaced by one it can.
#include <array>
#include <cstdint>
#include <optional>
#include <set>
#include <span>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

namespace nappaw {

enum class CharacterState : std::uint8_t {
    idle,
    squished,
    stretched,
    happy,
    dozing,
    waking,
    glassPress,
    glassBump,
    sulk,
    angry,
    deflated,
    poke,
    stretchYawn,
    hit,
    visitOut,
    visitIn,
};

inline constexpr std::array<CharacterState, 16> kAllCharacterStates = {
    CharacterState::idle,       CharacterState::squished,  CharacterState::stretched,
    CharacterState::happy,      CharacterState::dozing,    CharacterState::waking,
    CharacterState::glassPress, CharacterState::glassBump, CharacterState::sulk,
    CharacterState::angry,      CharacterState::deflated,  CharacterState::poke,
    CharacterState::stretchYawn, CharacterState::hit,      CharacterState::visitOut,
    CharacterState::visitIn,
};

using CharacterStateSet = std::set<CharacterState>;

// The raw value is the case name ("idle", "glassPress", ...).
std::string_view rawValue(CharacterState state);
std::optional<CharacterState> characterStateFromRawValue(std::string_view text);

void to_json(nlohmann::json& j, CharacterState state);
void from_json(const nlohmann::json& j, CharacterState& state);

namespace CharacterStates {
// The first six states: what the simplest skin draws.
const CharacterStateSet& basicStates();
// All sixteen states.
const CharacterStateSet& allStates();
// Replacements tried in order when a skin cannot draw the state.
std::span<const CharacterState> fallbackChain(CharacterState state);
// The state itself when supported, else the first supported fallback, else idle.
CharacterState resolved(CharacterState state, const CharacterStateSet& supported);
}  // namespace CharacterStates

}  // namespace nappaw
