#pragma once
// The manifest of a custom avatar pack ("pack.json"), its validation and the rules that go
// with it: pack ids, custom skin ids, platform archive names, minimum application version.
#include <cstdint>
#include <expected>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "characters/packs/AvatarJSONValue.hpp"
#include "characters/packs/AvatarPackError.hpp"

namespace nappaw {

// Largest manifest, pack list or index body that is parsed; real ones are a few KiB.
inline constexpr std::size_t kMaxAvatarJsonBytes = 4u * 1024u * 1024u;

// Prefix of the skin id of an installed pack: "custom." followed by the pack id.
inline constexpr std::string_view kCustomSkinPrefix = "custom.";

struct AvatarPackManifest {
    // One archive of a pack.
    struct File {
        std::string platform;
        std::string name;
        std::int64_t bytes = 0;
        std::string sha256;

        friend bool operator==(const File&, const File&) = default;
    };

    std::string packId;
    std::int64_t version = 0;
    std::string motionListVersion;
    std::string displayName;
    double createdAt = 0;
    std::vector<std::string> madeWith;
    std::string minAppVersion;
    std::vector<File> files;
    std::optional<AvatarJSONValue::Object> overrides;

    friend bool operator==(const AvatarPackManifest&, const AvatarPackManifest&) = default;

    // 1 to 32 characters, each an ASCII letter, digit, "_" or "-".
    static bool isValidPackID(std::string_view text);
    // "iphone", "mac", "watch", "windows".
    static const std::set<std::string, std::less<>>& supportedPlatforms();
    // The platform's archive file name ("mac.aar", "windows.zip"); none for other platforms.
    static std::optional<std::string> fileName(std::string_view platform);
    // "custom." followed by the pack id.
    static std::string skinID(std::string_view packId);
    // The pack id inside a custom skin id, when the remainder passes the pack id rule.
    static std::optional<std::string> packIDFromSkinID(std::string_view skinId);

    // The manifest unchanged, or the first failure of the checks, in their fixed order.
    std::expected<AvatarPackManifest, AvatarPackError> validated() const;
    // Whether "minAppVersion" is at most the given dotted application version.
    bool supportsAppVersion(std::string_view appVersion) const;

    // Strict JSON coding (parse: from the text); the error is the decoder's one-line
    // reason. Never throws.
    static std::expected<AvatarPackManifest, std::string> decode(const nlohmann::json& json);
    static std::expected<AvatarPackManifest, std::string> parse(std::string_view text);
    nlohmann::ordered_json toJson() const;
    std::string encoded() const;
};

}  // namespace nappaw
