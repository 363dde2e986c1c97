#pragma once
// The commission service's configuration record: whether it takes orders, the consent
// version, and the limits the order rules read.
#include <array>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "characters/packs/LenientVocabulary.hpp"

namespace nappaw {

struct AvatarConfigReasonTag {
    enum class Case : std::uint8_t { closed, storefront, full, unknown };
    static constexpr std::array<std::string_view, 3> texts = {"closed", "storefront", "full"};
    static constexpr std::string_view name = "AvatarConfig.Reason";
};

struct AvatarConfig {
    class Reason : public LenientVocabulary<Reason, AvatarConfigReasonTag> {
    public:
        using LenientVocabulary::LenientVocabulary;
    };
    struct ETA {
        std::int64_t preview = 0;  // days
        std::int64_t full = 0;     // days
        friend bool operator==(const ETA&, const ETA&) = default;
    };

    // Used when the record names no limit.
    static constexpr std::int64_t kDefaultMaxResubmits = 2;
    static constexpr std::int64_t kDefaultMaxRevisions = 1;

    bool accepting = false;
    std::optional<Reason> reason;
    std::string consentVersion;
    std::vector<std::string> processors;
    std::int64_t maxPhotos = 0;
    std::int64_t maxPhotoBytes = 0;
    std::int64_t weeklySlots = 0;
    std::int64_t slotsLeft = 0;
    std::int64_t previewDays = 0;
    std::int64_t photoKeepDays = 0;
    ETA etaDays;
    std::optional<std::int64_t> maxResubmits;
    std::optional<std::int64_t> maxRevisions;

    friend bool operator==(const AvatarConfig&, const AvatarConfig&) = default;

    std::int64_t effectiveMaxResubmits() const { return maxResubmits.value_or(kDefaultMaxResubmits); }
    std::int64_t effectiveMaxRevisions() const { return maxRevisions.value_or(kDefaultMaxRevisions); }

    // Strict: a missing or mistyped required key fails the whole record. Never throws.
    static std::expected<AvatarConfig, std::string> decode(const nlohmann::json& json);
    static std::expected<AvatarConfig, std::string> parse(std::string_view text);
    nlohmann::ordered_json toJson() const;
};

}  // namespace nappaw
