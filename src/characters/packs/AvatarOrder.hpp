/*
 * Defines the order value that the decoders fill and the workflow rules read. Each vocabulary
 * pairs a tag, holding the cases and their wire texts, with a class derived from LenientVocabulary
 * that gives it a distinct type. AvatarOrder combines these with plain fields and optionals, where
 * an empty optional means the key was absent, and List wraps a sequence of orders. The hash
 * specialisations at the end let the vocabularies serve as keys in unordered containers.
 */
#pragma once
// One commission order as the server reports it (GET "/v1/avatar/orders"), with its photo
// and preview descriptors and the vocabularies it carries.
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

struct AvatarOrderStateTag {
    enum class Case : std::uint8_t {
        draft,
        queued,
        photoRejected,
        previewReady,
        revising,
        producing,
        delivered,
        cancelled,
        expired,
        refunded,
        unknown,
    };
    // Listed in the order of the enumerators: photoRejected has the value 2 and texts[2] is
    // "photo_rejected". The last case, unknown, has no text, which is why 11 cases go with 10
    // texts. A new state needs its entry at the same position in both.
    static constexpr std::array<std::string_view, 10> texts = {
        "draft",     "queued",    "photo_rejected", "preview_ready", "revising",
        "producing", "delivered", "cancelled",      "expired",       "refunded",
    };
    static constexpr std::string_view name = "AvatarOrderState";
};

// The inherited constructors let a bare Case stand where a state is expected, as in the default of
// AvatarOrder::state and in the table of AvatarOrderRules::edges().
class AvatarOrderState : public LenientVocabulary<AvatarOrderState, AvatarOrderStateTag> {
public:
    using LenientVocabulary::LenientVocabulary;
    // draft, queued, photoRejected, previewReady, revising, producing.
    bool isActive() const;
    // delivered, cancelled, expired, refunded.
    bool isClosed() const;
    // draft and photoRejected.
    bool acceptsPhotos() const;
};

struct AvatarRejectionReasonTag {
    enum class Case : std::uint8_t { noCat, hasPerson, blurry, notSuitable, unknown };
    // Same order as the cases, with unknown last and without a text.
    static constexpr std::array<std::string_view, 4> texts = {"no_cat", "has_person", "blurry", "not_suitable"};
    static constexpr std::string_view name = "AvatarRejectionReason";
};

class AvatarRejectionReason : public LenientVocabulary<AvatarRejectionReason, AvatarRejectionReasonTag> {
public:
    using LenientVocabulary::LenientVocabulary;
};

struct AvatarReviseReasonTag {
    enum class Case : std::uint8_t { color, pattern, face, shape, other, unknown };
    // "other" is a real wire text with its own case, and is distinct from unknown, which has none.
    static constexpr std::array<std::string_view, 5> texts = {"color", "pattern", "face", "shape", "other"};
    static constexpr std::string_view name = "AvatarReviseReason";
};

class AvatarReviseReason : public LenientVocabulary<AvatarReviseReason, AvatarReviseReasonTag> {
public:
    using LenientVocabulary::LenientVocabulary;
};

struct AvatarOrder {
    struct Photo {
        std::int64_t bytes = 0;
        std::string sha256;
        std::optional<double> uploadedAt;
        friend bool operator==(const Photo&, const Photo&) = default;
    };
    struct Preview {
        std::int64_t bytes = 0;
        std::string sha256;
        std::optional<double> at;
        friend bool operator==(const Preview&, const Preview&) = default;
    };
    // Only declared here. Its definition follows AvatarOrder because it stores whole orders in a
    // vector.
    struct List;

    std::string id;
    AvatarOrderState state = AvatarOrderState::Case::draft;
    std::string catName;
    std::optional<std::string> note;
    // No reason at all is an empty optional, which is a different value from a reason whose case
    // is unknown.
    std::optional<AvatarRejectionReason> rejectReason;
    std::int64_t rejectCount = 0;
    // Compared with config.effectiveMaxResubmits() in AvatarOrderRules::allowedActions. Once it
    // reaches that limit, a rejected order can only be cancelled.
    std::int64_t resubmitCount = 0;
    // Compared with config.effectiveMaxRevisions() there, which decides whether a preview may
    // still be revised. rejectCount plays no part in those rules.
    std::int64_t reviseCount = 0;
    std::optional<std::string> packId;  // not validated here
    std::optional<std::int64_t> packVersion;
    double createdAt = 0;  // the server's unit and epoch, carried as received
    std::optional<double> submittedAt;
    std::optional<double> previewAt;
    std::optional<double> deliveredAt;
    std::optional<double> closedAt;
    std::optional<std::vector<Photo>> photos;  // absent and empty are different values
    std::optional<Preview> preview;

    friend bool operator==(const AvatarOrder&, const AvatarOrder&) = default;

    // Strict: a missing or mistyped required key fails the whole order. Never throws.
    static std::expected<AvatarOrder, std::string> decode(const nlohmann::json& json);
    nlohmann::ordered_json toJson() const;
};

struct AvatarOrder::List {
    std::vector<AvatarOrder> orders;
    friend bool operator==(const List&, const List&) = default;

    // Fails as a whole when any one order fails.
    static std::expected<List, std::string> decode(const nlohmann::json& json);
    // Applies the size limit and parses the text, then hands the result to decode(), so it can
    // fail for reasons decode() never reports.
    static std::expected<List, std::string> parse(std::string_view text);
    nlohmann::ordered_json toJson() const;
};

}  // namespace nappaw

// The specialisations stand outside nappaw because std::hash cannot be specialised from inside an
// unrelated namespace.
template <>
struct std::hash<nappaw::AvatarOrderState> {
    std::size_t operator()(const nappaw::AvatarOrderState& v) const { return v.hash(); }
};
template <>
struct std::hash<nappaw::AvatarRejectionReason> {
    std::size_t operator()(const nappaw::AvatarRejectionReason& v) const { return v.hash(); }
};
template <>
struct std::hash<nappaw::AvatarReviseReason> {
    std::size_t operator()(const nappaw::AvatarReviseReason& v) const { return v.hash(); }
};
