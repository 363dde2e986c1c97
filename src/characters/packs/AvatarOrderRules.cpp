/*
 * Holds the commission workflow as data and answers questions about it. A fixed table of edges
 * says who may move an order from one state to another, and canTransition searches it.
 * allowedActions works separately from an order's state, photos and counters, and does not consult
 * the table, so a change to the workflow may have to be made in both. The actor and action enums
 * are converted to and from their wire texts through parallel arrays.
 */
#include "characters/packs/AvatarOrderRules.hpp"

#include <nlohmann/json.hpp>

#include <algorithm>

#include "characters/packs/ErrorText.hpp"

namespace nappaw {

namespace {

constexpr std::array<AvatarActor, 3> kActors = {AvatarActor::user, AvatarActor::maker, AvatarActor::system};
// rawValue indexes this array with the enumerator's numeric value, so the order must match the
// enum: user is 0, maker 1 and system 2. kActors must follow the same order for fromText to return
// the right case.
constexpr std::array<std::string_view, 3> kActorTexts = {"user", "maker", "system"};

constexpr std::array<AvatarUserAction, 8> kActions = {
    AvatarUserAction::uploadPhoto, AvatarUserAction::submit,     AvatarUserAction::replacePhotos,
    AvatarUserAction::confirm,     AvatarUserAction::revise,     AvatarUserAction::cancel,
    AvatarUserAction::install,     AvatarUserAction::deletePack,
};
// Must keep the order of both AvatarUserAction and kActions. For example, revise has the value 4,
// and entry 4 is "revise" in both arrays.
constexpr std::array<std::string_view, 8> kActionTexts = {
    "uploadPhoto", "submit", "replacePhotos", "confirm", "revise", "cancel", "install", "deletePack",
};

// Finds the text by exact comparison and returns the case at the same index. "submit" matches
// texts[1] and yields cases[1], while "Submit" yields nullopt. The shared N makes arrays of
// different lengths a compile error.
template <class Enum, std::size_t N>
std::optional<Enum> fromText(std::string_view text, const std::array<Enum, N>& cases,
                             const std::array<std::string_view, N>& texts) {
    for (std::size_t i = 0; i < N; ++i)
        if (texts[i] == text) return cases[i];
    return std::nullopt;
}

}  // namespace

// The actor must be one of the declared enumerators, since the index is not checked.
std::string_view rawValue(AvatarActor actor) { return kActorTexts[static_cast<std::size_t>(actor)]; }

std::optional<AvatarActor> avatarActorFromRawValue(std::string_view text) {
    return fromText(text, kActors, kActorTexts);
}

std::span<const AvatarActor> allAvatarActors() { return kActors; }

// Found by nlohmann::json through argument-dependent lookup. Without it, the enum would by default
// be written as its number.
void to_json(nlohmann::json& j, AvatarActor actor) { j = rawValue(actor); }

std::expected<AvatarActor, std::string> decodeAvatarActor(const nlohmann::json& json) {
    // Has to come first: get_ref throws when the value is not a string, and this function reports
    // errors by its return value.
    if (!json.is_string()) return std::unexpected(std::string("AvatarActor: expected a string"));
    if (auto actor = avatarActorFromRawValue(json.get_ref<const std::string&>())) return *actor;
    return std::unexpected("AvatarActor: unknown value " + errorTextName(json.get_ref<const std::string&>()));
}

std::string_view rawValue(AvatarUserAction action) { return kActionTexts[static_cast<std::size_t>(action)]; }

std::optional<AvatarUserAction> avatarUserActionFromRawValue(std::string_view text) {
    return fromText(text, kActions, kActionTexts);
}

std::span<const AvatarUserAction> allAvatarUserActions() { return kActions; }

void to_json(nlohmann::json& j, AvatarUserAction action) { j = rawValue(action); }

std::expected<AvatarUserAction, std::string> decodeAvatarUserAction(const nlohmann::json& json) {
    if (!json.is_string()) return std::unexpected(std::string("AvatarUserAction: expected a string"));
    if (auto action = avatarUserActionFromRawValue(json.get_ref<const std::string&>())) return *action;
    return std::unexpected("AvatarUserAction: unknown value " + errorTextName(json.get_ref<const std::string&>()));
}

std::span<const AvatarOrderRules::Edge> AvatarOrderRules::edges() {
    using S = AvatarOrderState::Case;
    using A = AvatarActor;
    // Built once, on the first call, and kept until the program ends, so the returned spans stay
    // valid. An edge is specific to its actor: queued to previewReady appears twice because both
    // maker and system may cause it. No edge leaves cancelled, expired or refunded, and delivered
    // can only become refunded.
    static const std::vector<Edge> table = {
        {S::draft, S::queued, A::user},
        {S::photoRejected, S::queued, A::user},
        {S::previewReady, S::producing, A::user},
        {S::previewReady, S::revising, A::user},
        {S::draft, S::cancelled, A::user},
        {S::queued, S::cancelled, A::user},
        {S::photoRejected, S::cancelled, A::user},
        {S::previewReady, S::cancelled, A::user},
        {S::revising, S::cancelled, A::user},
        {S::producing, S::cancelled, A::user},
        {S::queued, S::photoRejected, A::maker},
        {S::queued, S::cancelled, A::maker},
        {S::queued, S::previewReady, A::maker},
        {S::revising, S::previewReady, A::maker},
        {S::producing, S::delivered, A::maker},
        {S::draft, S::expired, A::system},
        {S::previewReady, S::expired, A::system},
        {S::queued, S::previewReady, A::system},
        {S::producing, S::delivered, A::system},
        {S::queued, S::refunded, A::system},
        {S::photoRejected, S::refunded, A::system},
        {S::previewReady, S::refunded, A::system},
        {S::revising, S::refunded, A::system},
        {S::producing, S::refunded, A::system},
        {S::delivered, S::refunded, A::system},
    };
    return table;
}

bool AvatarOrderRules::canTransition(const AvatarOrderState& from, const AvatarOrderState& to, AvatarActor by) {
    const Edge wanted{from, to, by};
    // Both calls to edges() view the same static table, so their iterators can be compared. All
    // three fields must match: draft to queued is true for user but false for maker.
    return std::ranges::find(edges(), wanted) != edges().end();
}

std::vector<AvatarUserAction> AvatarOrderRules::allowedActions(const AvatarOrder& order, const AvatarConfig& config) {
    using S = AvatarOrderState::Case;
    using Action = AvatarUserAction;
    const bool hasPhotos = order.photos && !order.photos->empty();
    // Both flags need photos to have a value, so a draft whose photos are absent is offered only
    // cancel, while one with an empty list can also upload if maxPhotos is above 0. With maxPhotos
    // 3, two photos leave room and three do not.
    const bool canAddPhotos = order.photos && static_cast<std::int64_t>(order.photos->size()) < config.maxPhotos;

    switch (order.state.kind()) {
        case S::draft: {
            std::vector<Action> actions;
            if (canAddPhotos) actions.push_back(Action::uploadPhoto);
            if (hasPhotos) actions.push_back(Action::submit);
            actions.push_back(Action::cancel);
            return actions;
        }
        case S::photoRejected: {
            // With a limit of 2, a resubmitCount of 1 still offers new photos and submitting, and
            // a count of 2 leaves only cancel.
            if (order.resubmitCount >= config.effectiveMaxResubmits()) return {Action::cancel};
            std::vector<Action> actions;
            if (canAddPhotos) actions.push_back(Action::replacePhotos);
            if (hasPhotos) actions.push_back(Action::submit);
            actions.push_back(Action::cancel);
            return actions;
        }
        case S::queued:
        case S::revising:
        case S::producing:
            return {Action::cancel};
        case S::previewReady: {
            std::vector<Action> actions{Action::confirm};
            // Reaching the limit removes only revise. The preview can still be confirmed or
            // cancelled.
            if (order.reviseCount < config.effectiveMaxRevisions()) actions.push_back(Action::revise);
            actions.push_back(Action::cancel);
            return actions;
        }
        case S::delivered:
            // Neither action has an edge in the table, because installing or deleting a pack does
            // not change the order's state.
            return {Action::install, Action::deletePack};
        case S::refunded:
            return {Action::deletePack};
        case S::cancelled:
        case S::expired:
        case S::unknown:
            return {};
    }
    return {};
}

}  // namespace nappaw
