/*
 * Holds the JSON half of the vocabulary template and instantiates it explicitly, so users of the
 * header need only the forward-declared JSON type.
 */
#include "characters/packs/LenientVocabulary.hpp"

#include <nlohmann/json.hpp>

#include "characters/packs/AvatarConfig.hpp"
#include "characters/packs/AvatarOrder.hpp"

namespace nappaw {

template <class Derived, class Tag>
std::expected<Derived, std::string> LenientVocabulary<Derived, Tag>::decode(const nlohmann::json& json) {
    if (!json.is_string()) return std::unexpected(std::string(Tag::name) + ": expected a string");
    return fromText(json.get_ref<const std::string&>());
}

template <class Derived, class Tag>
nlohmann::json LenientVocabulary<Derived, Tag>::toJson() const {
    return text();
}

// A new vocabulary needs its own line here: the bodies of decode and toJson are visible only in
// this file, and calls would not link.
template class LenientVocabulary<AvatarOrderState, AvatarOrderStateTag>;
template class LenientVocabulary<AvatarRejectionReason, AvatarRejectionReasonTag>;
template class LenientVocabulary<AvatarReviseReason, AvatarReviseReasonTag>;
template class LenientVocabulary<AvatarConfig::Reason, AvatarConfigReasonTag>;

}  // namespace nappaw
