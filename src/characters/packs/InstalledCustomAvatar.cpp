/*
 * Converts one installed-pack record to and from JSON: decode reads all keys through one Fields
 * reader and checks it once at the end, shifting stored seconds since 2001 to epoch milliseconds,
 * and toJson writes the same keys and reverses the shift.
 */
#include "characters/packs/InstalledCustomAvatar.hpp"

#include <nlohmann/json.hpp>

#include <cmath>

#include "characters/packs/AvatarPackManifest.hpp"
#include "characters/packs/PackJson.hpp"

namespace nappaw {

namespace {

// Seconds from 1970-01-01 to 2001-01-01, both UTC.
constexpr double kReferenceDateEpochSeconds = 978'307'200.0;
// Dates beyond ±10^12 seconds (some 30,000 years) cannot be a real install time and
// would not fit in epoch milliseconds.
constexpr double kMaxAbsoluteSeconds = 1e12;

}  // namespace

std::string InstalledCustomAvatar::id() const { return AvatarPackManifest::skinID(packId); }

std::expected<InstalledCustomAvatar, std::string> InstalledCustomAvatar::decode(const nlohmann::json& json) {
    packjson::Fields f(json, "installed[]");
    InstalledCustomAvatar record;
    record.packId = f.string("packId");
    record.version = f.integer("version");
    record.displayName = f.string("displayName");
    record.motionListVersion = f.string("motionListVersion");
    record.madeWith = f.strings("madeWith");
    const double installedAt = f.number("installedAt");
    // Tested only when the reads succeeded, and before llround, so the converted value stays well
    // within 64 bits.
    if (f.ok() && std::fabs(installedAt) > kMaxAbsoluteSeconds) f.fail("installedAt", "out of range");
    if (!f.ok()) return std::unexpected(f.error());
    // A stored 0.5 becomes (0.5 + 978307200) * 1000 = 978307200500. Rounding keeps inexact binary
    // fractions from losing a millisecond.
    record.installedAtMillis = std::llround((installedAt + kReferenceDateEpochSeconds) * 1000.0);
    return record;
}

nlohmann::ordered_json InstalledCustomAvatar::toJson() const {
    nlohmann::ordered_json j;
    j["packId"] = packId;
    j["version"] = version;
    j["displayName"] = displayName;
    j["motionListVersion"] = motionListVersion;
    j["madeWith"] = madeWith;
    // Dividing as double keeps the milliseconds; 0 is written as -978307200.0.
    j["installedAt"] = static_cast<double>(installedAtMillis) / 1000.0 - kReferenceDateEpochSeconds;
    return j;
}

}  // namespace nappaw
