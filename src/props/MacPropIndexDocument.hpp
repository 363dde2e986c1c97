#pragma once
// "index.json" beside the prop folders: only the order of the ids in "props" takes effect;
// the other keys must be there and well typed for the document to decode.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "props/MacPropDefinition.hpp"

namespace nappaw {

struct MacPropIndexDocument {
    static constexpr std::string_view kFileName = "index.json";

    struct Entry {
        std::string id;
        MacPropKind kind = MacPropKind::accessory;
        std::string displayName;
        std::string asset;
        std::string path;  // never followed: definitions are found by scanning the folders
        friend bool operator==(const Entry&, const Entry&) = default;
    };

    std::int64_t schemaVersion = 1;
    std::int64_t count = 0;  // not checked against the list
    std::vector<Entry> props;

    nlohmann::json toJson() const;
    static std::optional<MacPropIndexDocument> fromJson(const nlohmann::json& json);
    static std::optional<MacPropIndexDocument> decode(std::string_view text);

    friend bool operator==(const MacPropIndexDocument&, const MacPropIndexDocument&) = default;
};

}  // namespace nappaw
