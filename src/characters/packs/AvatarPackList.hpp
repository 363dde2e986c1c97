#pragma once
// The server's list of the custom avatar packs delivered to the user's account.
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace nappaw {

struct AvatarPackList {
    struct AvatarPackRecord {
        // One fetchable file of a delivered pack.
        struct Entry {
            std::string name;
            std::int64_t bytes = 0;
            std::string sha256;
            friend bool operator==(const Entry&, const Entry&) = default;
        };

        std::string packId;
        std::int64_t version = 0;
        std::string catName;
        std::optional<double> deliveredAt;
        std::vector<Entry> files;

        friend bool operator==(const AvatarPackRecord&, const AvatarPackRecord&) = default;
    };

    std::vector<AvatarPackRecord> packs;

    friend bool operator==(const AvatarPackList&, const AvatarPackList&) = default;

    // Strict JSON coding (parse: from the text); the error is the decoder's one-line
    // reason. Never throws.
    static std::expected<AvatarPackList, std::string> decode(const nlohmann::json& json);
    static std::expected<AvatarPackList, std::string> parse(std::string_view text);
    nlohmann::ordered_json toJson() const;
};

}  // namespace nappaw
