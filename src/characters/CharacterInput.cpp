/*
 * Converts hit kinds to and from their text names and JSON; both directions share one table, so
 * they cannot disagree.
 */
#include "characters/CharacterInput.hpp"

#include <array>

#include <nlohmann/json.hpp>

namespace nappaw {

namespace {
// Indexed by the enum's numeric value, so the order must match CharacterHitKind: pinch is 5 and
// reads the sixth entry. A new kind needs its name at the same position.
constexpr std::array<std::string_view, 6> kHitKindRawValues = {
    "bump", "snowball", "tickle", "blow", "hug", "pinch"};
}  // namespace

std::string_view rawValue(CharacterHitKind kind) {
    return kHitKindRawValues[static_cast<std::size_t>(kind)];
}

std::optional<CharacterHitKind> characterHitKindFromRawValue(std::string_view text) {
    for (std::size_t i = 0; i < kHitKindRawValues.size(); ++i) {
        if (kHitKindRawValues[i] == text) return static_cast<CharacterHitKind>(i);
    }
    return std::nullopt;
}

void to_json(nlohmann::json& j, CharacterHitKind kind) { j = std::string(rawValue(kind)); }

void from_json(const nlohmann::json& j, CharacterHitKind& kind) {
    const auto parsed = characterHitKindFromRawValue(j.get_ref<const std::string&>());
    if (!parsed) throw nlohmann::json::other_error::create(501, "unknown hit kind", &j);
    kind = *parsed;
}

}  // namespace nappaw
