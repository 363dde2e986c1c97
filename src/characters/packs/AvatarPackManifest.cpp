/*
 * Turns the text of a pack's JSON manifest into a typed value, checks it, and writes it back. The
 * steps are separate: parse() limits the size and calls decode(), which settles only that fields
 * are present and of the right type, while validated() applies the rules on id, version,
 * platforms, names, sizes and digests. A decoded manifest can therefore still be invalid, and
 * callers run validated() before they use its fields as folder or file names. The static helpers
 * map pack ids to skin ids and platforms to archive names, and supportsAppVersion() compares
 * dotted versions number by number.
 */
#include "characters/packs/AvatarPackManifest.hpp"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <charconv>

#include "characters/packs/ErrorText.hpp"
#include "characters/packs/PackJson.hpp"

namespace nappaw {

namespace {

constexpr std::size_t kMaxPackIDLength = 32;
constexpr std::size_t kSHA256HexLength = 64;

bool isPackIDChar(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
}

// Upper-case hex digits fail here, so a digest has one accepted spelling.
bool isLowerHexDigest(std::string_view text) {
    return text.size() == kSHA256HexLength &&
           std::ranges::all_of(text, [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

// Empty pieces are dropped: "1..2" and "1.2." both give "1", "2", and an empty text gives no
// pieces at all.
std::vector<std::string_view> versionPieces(std::string_view text) {
    std::vector<std::string_view> pieces;
    std::size_t start = 0;
    // The bound is inclusive because start equals the size after a trailing dot; that last round
    // finds no dot, adds nothing and leaves the loop.
    while (start <= text.size()) {
        const std::size_t dot = text.find('.', start);
        const std::size_t end = dot == std::string_view::npos ? text.size() : dot;
        if (end > start) pieces.push_back(text.substr(start, end - start));
        if (dot == std::string_view::npos) break;
        start = dot + 1;
    }
    return pieces;
}

// A decimal integer with an optional sign; anything else, or a value beyond 64 bits, is 0.
std::int64_t versionNumber(std::string_view piece) {
    // std::from_chars reads a minus sign but not a plus, so the plus is removed by hand. A digit
    // must follow it, or "+-5" would be read as -5.
    if (!piece.empty() && piece.front() == '+') {
        piece.remove_prefix(1);
        if (piece.empty() || piece.front() < '0' || piece.front() > '9') return 0;
    }
    std::int64_t value = 0;
    const auto [end, ec] = std::from_chars(piece.data(), piece.data() + piece.size(), value);
    // The whole piece has to be consumed: "3b" stops at the "b" and counts as 0, not 3.
    if (ec != std::errc() || end != piece.data() + piece.size() || piece.empty()) return 0;
    return value;
}

// The fields are read without a check after each one; f.ok() decides once, before the file is
// handed out.
std::expected<AvatarPackManifest::File, std::string> decodeFile(const nlohmann::json& json) {
    packjson::Fields f(json, "files[]");
    AvatarPackManifest::File file;
    file.platform = f.string("platform");
    file.name = f.string("name");
    file.bytes = f.integer("bytes");
    file.sha256 = f.string("sha256");
    if (!f.ok()) return std::unexpected(f.error());
    return file;
}

}  // namespace

// With neither dots nor path separators allowed, a valid id is a single folder name and cannot be
// "..".
bool AvatarPackManifest::isValidPackID(std::string_view text) {
    // Every allowed character is one ASCII byte, so bytes and perceived characters agree.
    return !text.empty() && text.size() <= kMaxPackIDLength && std::ranges::all_of(text, isPackIDChar);
}

// Built once on first use. The transparent std::less<> lets contains() take a string_view without
// making a string.
const std::set<std::string, std::less<>>& AvatarPackManifest::supportedPlatforms() {
    static const std::set<std::string, std::less<>> platforms{"iphone", "mac", "watch", "windows"};
    return platforms;
}

std::optional<std::string> AvatarPackManifest::fileName(std::string_view platform) {
    if (platform == "windows") return std::string("windows.zip");
    if (supportedPlatforms().contains(platform)) return std::string(platform) + ".aar";
    return std::nullopt;
}

std::string AvatarPackManifest::skinID(std::string_view packId) {
    return std::string(kCustomSkinPrefix) + std::string(packId);
}

// The inverse of skinID(), with a check that skinID() does not make: "custom.my-cat" gives
// "my-cat", while "custom." leaves an empty id and gives nothing.
std::optional<std::string> AvatarPackManifest::packIDFromSkinID(std::string_view skinId) {
    if (!skinId.starts_with(kCustomSkinPrefix)) return std::nullopt;
    const std::string_view rest = skinId.substr(kCustomSkinPrefix.size());
    if (!isValidPackID(rest)) return std::nullopt;
    return std::string(rest);
}

// Stops at the first failure, so the order of the checks decides which error is reported. An empty
// file list passes; whether a given platform is present is for the caller to find out.
std::expected<AvatarPackManifest, AvatarPackError> AvatarPackManifest::validated() const {
    if (!isValidPackID(packId)) return std::unexpected(AvatarPackError::InvalidPackID{packId});
    if (version < 1) return std::unexpected(AvatarPackError::BadVersion{version});
    std::set<std::string, std::less<>> seen;
    for (const File& file : files) {
        if (!supportedPlatforms().contains(file.platform))
            return std::unexpected(AvatarPackError::UnsupportedPlatform{file.platform});
        // insert() reports false for a platform already seen, so a valid manifest has at most one
        // archive per platform.
        if (!seen.insert(file.platform).second)
            return std::unexpected(AvatarPackError::DuplicatePlatform{file.platform});
        // The platform alone fixes the name: "mac" must come with "mac.aar". This compares an
        // optional with a string, and an empty optional would count as different.
        if (fileName(file.platform) != file.name)
            return std::unexpected(AvatarPackError::BadFileName{file.platform, file.name});
        if (file.bytes < 1) return std::unexpected(AvatarPackError::BadBytes{file.name});
        if (!isLowerHexDigest(file.sha256)) return std::unexpected(AvatarPackError::BadSHA256{file.name});
    }
    return *this;
}

bool AvatarPackManifest::supportsAppVersion(std::string_view appVersion) const {
    const auto minimum = versionPieces(minAppVersion);
    const auto app = versionPieces(appVersion);
    const std::size_t count = std::max(minimum.size(), app.size());
    for (std::size_t i = 0; i < count; ++i) {
        // The shorter version is filled up with zeros, so "2" and "2.0" are equal.
        const std::int64_t a = i < minimum.size() ? versionNumber(minimum[i]) : 0;
        const std::int64_t b = i < app.size() ? versionNumber(app[i]) : 0;
        // The first unequal piece decides, as a number and not as text: minimum "1.2" against
        // application "1.10" compares 2 with 10 and is supported.
        if (a != b) return a < b;
    }
    return true;
}

std::expected<AvatarPackManifest, std::string> AvatarPackManifest::decode(const nlohmann::json& json) {
    packjson::Fields f(json, "pack.json");
    AvatarPackManifest m;
    m.packId = f.string("packId");
    m.version = f.integer("version");
    m.motionListVersion = f.string("motionListVersion");
    m.displayName = f.string("displayName");
    m.createdAt = f.number("createdAt");
    m.madeWith = f.strings("madeWith");
    m.minAppVersion = f.string("minAppVersion");
    // An error inside an element of "files" or "overrides" is returned at once, ahead of any
    // failure f has recorded for the fields above.
    if (const auto* files = f.array("files")) {
        for (const auto& element : *files) {
            auto file = decodeFile(element);
            if (!file) return std::unexpected(file.error());
            m.files.push_back(std::move(*file));
        }
    }
    if (const auto* overrides = f.optObject("overrides")) {
        AvatarJSONValue::Object members;
        for (const auto& [key, element] : overrides->items()) {
            auto value = AvatarJSONValue::decode(element);
            if (!value) return std::unexpected("pack.json.overrides." + errorTextName(key) + ": " + value.error());
            // The key goes through errorTextName() only for the message; the stored member keeps
            // its exact key.
            members.insert_or_assign(key, std::move(*value));
        }
        // Assigned even when the object has no members, so an empty "overrides" stays distinct
        // from an absent one and toJson() writes it back.
        m.overrides = std::move(members);
    }
    if (!f.ok()) return std::unexpected(f.error());
    return m;
}

std::expected<AvatarPackManifest, std::string> AvatarPackManifest::parse(std::string_view text) {
    // The limit is checked before parsing, so an oversized text never reaches the JSON parser;
    // exactly 4 MiB still passes.
    if (text.size() > kMaxAvatarJsonBytes) return std::unexpected(std::string("pack.json: too large"));
    nlohmann::json json;
    std::string error;
    if (!packjson::parse(text, json, error)) return std::unexpected("pack.json: " + error);
    return decode(json);
}

// The ordered JSON type keeps members in the order they are assigned here, so moving these lines
// changes the encoded text.
nlohmann::ordered_json AvatarPackManifest::toJson() const {
    nlohmann::ordered_json j;
    j["packId"] = packId;
    j["version"] = version;
    j["motionListVersion"] = motionListVersion;
    j["displayName"] = displayName;
    j["createdAt"] = createdAt;
    j["madeWith"] = madeWith;
    j["minAppVersion"] = minAppVersion;
    auto list = nlohmann::ordered_json::array();
    for (const File& file : files) {
        nlohmann::ordered_json e;
        e["platform"] = file.platform;
        e["name"] = file.name;
        e["bytes"] = file.bytes;
        e["sha256"] = file.sha256;
        list.push_back(std::move(e));
    }
    j["files"] = std::move(list);
    if (overrides) {
        auto members = nlohmann::ordered_json::object();
        for (const auto& [key, value] : *overrides) members[key] = value.toJson();
        j["overrides"] = std::move(members);
    }
    return j;
}

std::string AvatarPackManifest::encoded() const {
    // Texts come from decoded JSON or from code; replace rather than throw on bad UTF-8.
    return toJson().dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

}  // namespace nappaw
