/*
 * Turns the build setting's text into the server URL, admitting https, or plain http to a loopback
 * host. The text is trimmed, parsed and then checked by acceptsBaseURL. A refusal at any step
 * gives an absent URL, with no reason reported.
 */
#include "server/FriendsConfig.hpp"

#include <cctype>
#include <string>

#include "base/Text.hpp"

#ifndef LUMARO_SERVER_BASE_URL_SETTING
#define LUMARO_SERVER_BASE_URL_SETTING ""
#endif

namespace nappaw {

std::optional<ServerURL> FriendsConfig::baseURLFromSetting(std::string_view text) {
    const std::string trimmed = trimWhitespace(text);
    if (trimmed.empty()) return std::nullopt;
    auto url = ServerURL::parse(trimmed);
    if (!url || !acceptsBaseURL(*url)) return std::nullopt;
    return url;
}

bool FriendsConfig::acceptsBaseURL(const ServerURL& url) {
    if (url.scheme() == "https") return true;
    if (url.scheme() != "http") return false;
    std::string_view host = url.authority();
    if (const auto at = host.rfind('@'); at != std::string_view::npos) host = host.substr(at + 1);
    if (host.starts_with('[')) {
        const auto close = host.find(']');
        if (close == std::string_view::npos) return false;
        return host.substr(1, close - 1) == "::1";
    }
    host = host.substr(0, host.find(':'));
    std::string lower(host);
    for (auto& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (lower == "localhost") return true;
    // 127.a.b.c with every part a decimal number below 256.
    if (!lower.starts_with("127.")) return false;
    int parts = 0;
    std::size_t pos = 0;
    // The bound is <= so that a trailing dot yields one more, empty part: "127.0.0.1." is refused
    // instead of ending with four parts.
    while (pos <= lower.size()) {
        const auto dot = lower.find('.', pos);
        const std::string_view part =
            std::string_view(lower).substr(pos, dot == std::string::npos ? std::string::npos : dot - pos);
        // At most three digits keep value below 1000, so it cannot overflow; 256 passes here and
        // fails the range check.
        if (part.empty() || part.size() > 3) return false;
        int value = 0;
        for (char c : part) {
            if (c < '0' || c > '9') return false;
            value = value * 10 + (c - '0');
        }
        if (value > 255) return false;
        ++parts;
        if (dot == std::string::npos) break;
        pos = dot + 1;
    }
    // Short forms such as 127.1 reach only two parts and are refused.
    return parts == 4;
}

std::optional<ServerURL> FriendsConfig::defaultBaseURL() { return baseURLFromSetting(LUMARO_SERVER_BASE_URL_SETTING); }

FriendsConfig FriendsConfig::production() { return FriendsConfig{defaultBaseURL(), "production"}; }

}  // namespace nappaw
