#pragma once
// The rules of the commission workflow: who may move an order from which state to which,
// and which actions a user is offered for an order.
#include <array>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "characters/packs/AvatarConfig.hpp"
#include "characters/packs/AvatarOrder.hpp"

namespace nappaw {

// Who causes a transition. Strict: only the wire texts decode.
enum class AvatarActor : std::uint8_t { user, maker, system };

// What a user can do with an order. Strict: only the wire texts decode.
enum class AvatarUserAction : std::uint8_t {
    uploadPhoto,
    submit,
    replacePhotos,
    confirm,
    revise,
    cancel,
    install,
    deletePack
};

std::string_view rawValue(AvatarActor actor);
std::optional<AvatarActor> avatarActorFromRawValue(std::string_view text);
std::span<const AvatarActor> allAvatarActors();
void to_json(nlohmann::json& j, AvatarActor actor);
std::expected<AvatarActor, std::string> decodeAvatarActor(const nlohmann::json& json);

std::string_view rawValue(AvatarUserAction action);
std::optional<AvatarUserAction> avatarUserActionFromRawValue(std::string_view text);
std::span<const AvatarUserAction> allAvatarUserActions();
void to_json(nlohmann::json& j, AvatarUserAction action);
std::expected<AvatarUserAction, std::string> decodeAvatarUserAction(const nlohmann::json& json);

struct AvatarOrderRules {
    struct Edge {
        AvatarOrderState from;
        AvatarOrderState to;
        AvatarActor by;
        friend bool operator==(const Edge&, const Edge&) = default;
    };

    // The 25 allowed transitions, in their fixed order.
    static std::span<const Edge> edges();
    static bool canTransition(const AvatarOrderState& from, const AvatarOrderState& to, AvatarActor by);
    // In a fixed order; reads the order's state, photos, resubmitCount and reviseCount and
    // the configuration's maxPhotos and effective limits.
    static std::vector<AvatarUserAction> allowedActions(const AvatarOrder& order, const AvatarConfig& config);
};

}  // namespace nappaw
