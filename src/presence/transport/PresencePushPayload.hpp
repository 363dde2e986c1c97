#pragma once
// What a remote notification of the presence relay says: which push it is (to
// recognise one delivered twice), the state version it announces, and whether
// it is also shown.
#include <cstdint>
#include <optional>
#include <string>

#include <nlohmann/json_fwd.hpp>

namespace nappaw {

struct PresencePushPayload {
    std::string id;
    std::int64_t version = 0;
    bool hasAlert = false;
    friend bool operator==(const PresencePushPayload&, const PresencePushPayload&) = default;
};

// The presence push in a notification's user info, or nullopt when it is none:
// "pelko" must be an object with a non-empty string "id" and a numeric
// "version" (a fraction is dropped; a number outside 64 bits is refused). An
// "aps" object holding "alert", of any value, marks a shown push. Other keys
// are ignored. Never throws.
std::optional<PresencePushPayload> parsePushPayload(const nlohmann::json& userInfo) noexcept;

}  // namespace nappaw
