#pragma once
// One installed custom pack: an element of the store's index "installed.json".
#include <cstdint>
#include <expected>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace nappaw {

struct InstalledCustomAvatar {
    std::string packId;
    std::int64_t version = 0;
    std::string displayName;
    std::string motionListVersion;
    std::vector<std::string> madeWith;
    std::int64_t installedAtMillis = 0;  // epoch milliseconds

    friend bool operator==(const InstalledCustomAvatar&, const InstalledCustomAvatar&) = default;

    // "custom." followed by the pack id: also the id of the pack's custom skin.
    std::string id() const;

    // The index keeps "installedAt" as seconds since 2001-01-01 00:00:00 UTC, the form
    // the file has always had. Strict: every key is required. Never throws.
    static std::expected<InstalledCustomAvatar, std::string> decode(const nlohmann::json& json);
    nlohmann::ordered_json toJson() const;
};

}  // namespace nappaw
