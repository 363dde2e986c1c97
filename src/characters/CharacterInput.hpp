#pragma once
// Everything a skin needs to draw one frame of the pet.
#include <cstdint>
#include <optional>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

#include "characters/CharacterState.hpp"
#include "characters/JellyFrame.hpp"

namespace nappaw {

enum class CharacterHitKind : std::uint8_t { bump, snowball, tickle, blow, hug, pinch };

std::string_view rawValue(CharacterHitKind kind);
std::optional<CharacterHitKind> characterHitKindFromRawValue(std::string_view text);

void to_json(nlohmann::json& j, CharacterHitKind kind);
void from_json(const nlohmann::json& j, CharacterHitKind& kind);

// The pet's wakefulness as the world reports it; while not awake it overrides every pose.
enum class PelkoPresence : std::uint8_t { awake, dozing, waking };

// Contact with the screen glass. No producer in this system sets one.
struct GlassContact {
    double press = 0;
    double x = 0;
    double y = 0;
    std::int64_t paw = 0;
    double heldTime = 0;  // seconds
    double peel = 0;

    friend bool operator==(const GlassContact&, const GlassContact&) = default;
};

struct CharacterInput {
    JellyFrame frame;
    CharacterState state = CharacterState::idle;  // already resolved for the skin in use
    double stateTime = 0;                         // seconds since the state began, ≥ 0
    std::optional<CharacterHitKind> hitKind;      // while the state is hit
    std::optional<GlassContact> glass;
    bool dimmed = false;
    std::uint64_t seed = 0;  // the director's random state: per-event variety
    bool isLive = false;
    double t = 0;  // animation clock, seconds since 2001-01-01 00:00 UTC; 0 without a clock

    friend bool operator==(const CharacterInput&, const CharacterInput&) = default;
};

}  // namespace nappaw
