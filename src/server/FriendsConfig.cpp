#include "server/FriendsConfig.hpp"

#include <cstdlib>

#include "base/Text.hpp"

#ifndef LUMARO_SERVER_BASE_URL_SETTING
#define LUMARO_SERVER_BASE_URL_SETTING ""
#endif

namespace nappaw {

std::optional<ServerURL> FriendsConfig::baseURLFromSetting(std::string_view text) {
    const std::string trimmed = trimWhitespace(text);
    if (trimmed.empty()) return std::nullopt;
    return ServerURL::parse(trimmed);
}

std::optional<ServerURL> FriendsConfig::defaultBaseURL() {
    if (const char* override = std::getenv("LUMARO_SERVER_BASE_URL"); override && !isBlank(override))
        return baseURLFromSetting(override);
    return baseURLFromSetting(LUMARO_SERVER_BASE_URL_SETTING);
}

FriendsConfig FriendsConfig::production() { return FriendsConfig{defaultBaseURL(), "production"}; }

}  // namespace nappaw
