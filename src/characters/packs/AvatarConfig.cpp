/*
 * Turns the service's configuration record from JSON into a struct and back. parse bounds and
 * parses the text, then hands the tree to decode, which reads the keys through a field reader that
 * remembers failure. The result is either a full record or an error text.
 */
#include "characters/packs/AvatarConfig.hpp"

#include <nlohmann/json.hpp>

#include "characters/packs/AvatarPackManifest.hpp"
#include "characters/packs/PackJson.hpp"

namespace nappaw {

std::expected<AvatarConfig, std::string> AvatarConfig::decode(const nlohmann::json& json) {
    packjson::Fields f(json, "AvatarConfig");
    AvatarConfig c;
    c.accepting = f.boolean("accepting");
    // A failure here is only noted in the reader; the remaining keys are still read, and the test
    // near the end returns the error.
    if (const auto* reason = f.optAny("reason")) {
        if (auto decoded = Reason::decode(*reason))
            c.reason = *decoded;
        else
            f.fail("reason", "expected a string");
    }
    c.consentVersion = f.string("consentVersion");
    c.processors = f.strings("processors");
    c.maxPhotos = f.integer("maxPhotos");
    c.maxPhotoBytes = f.integer("maxPhotoBytes");
    c.weeklySlots = f.integer("weeklySlots");
    c.slotsLeft = f.integer("slotsLeft");
    c.previewDays = f.integer("previewDays");
    c.photoKeepDays = f.integer("photoKeepDays");
    if (const auto* eta = f.any("etaDays")) {
        // The nested reader keeps its own error, so it must be tested before it goes out of scope.
        packjson::Fields e(*eta, "AvatarConfig.etaDays");
        c.etaDays.preview = e.integer("preview");
        c.etaDays.full = e.integer("full");
        if (!e.ok()) return std::unexpected(e.error());
    }
    c.maxResubmits = f.optInteger("maxResubmits");
    c.maxRevisions = f.optInteger("maxRevisions");
    // Must precede the return: after a failed read, c may still hold default values.
    if (!f.ok()) return std::unexpected(f.error());
    return c;
}

std::expected<AvatarConfig, std::string> AvatarConfig::parse(std::string_view text) {
    // Tested before parsing, so no tree is built from oversized text.
    if (text.size() > kMaxAvatarJsonBytes) return std::unexpected(std::string("AvatarConfig: too large"));
    nlohmann::json json;
    std::string error;
    if (!packjson::parse(text, json, error)) return std::unexpected("AvatarConfig: " + error);
    return decode(json);
}

nlohmann::ordered_json AvatarConfig::toJson() const {
    nlohmann::ordered_json j;
    j["accepting"] = accepting;
    if (reason) j["reason"] = reason->text();
    j["consentVersion"] = consentVersion;
    j["processors"] = processors;
    j["maxPhotos"] = maxPhotos;
    j["maxPhotoBytes"] = maxPhotoBytes;
    j["weeklySlots"] = weeklySlots;
    j["slotsLeft"] = slotsLeft;
    j["previewDays"] = previewDays;
    j["photoKeepDays"] = photoKeepDays;
    nlohmann::ordered_json eta;
    eta["preview"] = etaDays.preview;
    eta["full"] = etaDays.full;
    j["etaDays"] = std::move(eta);
    // An unset limit writes no key, which keeps it apart from an explicit one:
    // effectiveMaxResubmits() answers 2 for both an absent key and a stored 2.
    if (maxResubmits) j["maxResubmits"] = *maxResubmits;
    if (maxRevisions) j["maxRevisions"] = *maxRevisions;
    return j;
}

}  // namespace nappaw
