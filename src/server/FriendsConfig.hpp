#pragma once
// Where the server is. Every component that talks to the server builds its configuration
// from defaultBaseURL() with the environment "production", unless the application hands it
// one of its own.
#include <optional>
#include <string>
#include <string_view>

#include "server/ServerURL.hpp"

namespace nappaw {

struct FriendsConfig {
    std::optional<ServerURL> baseURL;  // absent: every request fails before any network use
    std::string environment = "production";

    // The build setting LUMARO_SERVER_BASE_URL (baseURLFromSetting's rule). Absent when empty.
    static std::optional<ServerURL> defaultBaseURL();
    // The setting's rule: trimmed of white space and line breaks; empty or unparsable
    // text gives no URL, and so does a URL the clients would not use (acceptsBaseURL).
    static std::optional<ServerURL> baseURLFromSetting(std::string_view text);
    // Signed requests and keys travel only over TLS: https, or plain http to a loopback
    // host (localhost, 127.0.0.0/8, [::1]) for development and tests.
    static bool acceptsBaseURL(const ServerURL& url);
    // defaultBaseURL() with "production".
    static FriendsConfig production();

    friend bool operator==(const FriendsConfig&, const FriendsConfig&) = default;
};

}  // namespace nappaw
