/*
 * Builds packs as a server would offer them and the app objects that receive them, without any
 * network. A pack starts as a real zip on disk, is read back into memory and gets a manifest
 * computed from those bytes. The list body is computed from a pack's current content when it is
 * asked for, so a test can change the manifest first and still get matching sizes and digests.
 * Setup failures throw std::logic_error instead of leaving a half-built fixture.
 */
#include "SyncFixtures.hpp"

#include <nlohmann/json.hpp>

#include <stdexcept>

#include "base/RunLoop.hpp"
#include "characters/sync/MacCustomAvatarSync.hpp"
#include "crypto/Sha256.hpp"
#include "support/SecretWatch.hpp"

namespace nappaw::synctest {

namespace fs = std::filesystem;

std::string sha256Hex(std::string_view bytes) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out;
    // Each byte gives two lowercase digits, high half first, so 0x0A becomes "0a" and the leading
    // zero is kept.
    for (auto byte : Sha256::hash(bytesOf(bytes))) {
        out += kHex[byte >> 4];
        out += kHex[byte & 0xF];
    }
    return out;
}

ServedPack makePack(const fs::path& scratch, const std::string& packId, std::int64_t version,
                    const std::string& minAppVersion) {
    // The counter lives across calls, so packs made in one scratch folder never share a zip name,
    // even with the same id and version.
    static int counter = 0;
    const fs::path zip = scratch / ("served-" + std::to_string(counter++) + ".zip");
    fs::create_directories(scratch);
    // The id and version go into the picture's content, so two versions of a pack differ in
    // archive bytes and therefore in digest.
    packtest::writeZip(zip, {{"sit.png", "IMG " + packId + " v" + std::to_string(version)},
                             {"poses/loaf.png", "IMG loaf"}});
    ServedPack pack;
    pack.packId = packId;
    pack.version = version;
    pack.catName = "小橘";
    pack.archive = packtest::readFile(zip);
    fs::remove(zip);

    AvatarPackManifest manifest;
    manifest.packId = packId;
    manifest.version = version;
    manifest.motionListVersion = "ml1";
    manifest.displayName = "小橘 " + std::to_string(version);
    manifest.createdAt = 1.0;
    manifest.madeWith = {"studio"};
    manifest.minAppVersion = minAppVersion;
    // Size and digest come from the bytes just read back, so the archive must be filled before
    // this entry is built.
    manifest.files = {{std::string(MacCustomAvatarSync::kPlatform), MacCustomAvatarSync::archiveFileName(),
                       static_cast<std::int64_t>(pack.archive.size()), sha256Hex(pack.archive)}};
    pack.manifest = manifest.encoded();
    pack.listedFiles = {"pack.json", MacCustomAvatarSync::archiveFileName()};
    return pack;
}

AvatarPackManifest manifestOf(const ServedPack& pack) {
    // Parses the served bytes, so this throws once a test has put unreadable text in the manifest.
    auto manifest = AvatarPackManifest::parse(pack.manifest);
    if (!manifest) throw std::logic_error("fixture manifest does not parse");
    return *manifest;
}

void setManifest(ServedPack& pack, const AvatarPackManifest& manifest) { pack.manifest = manifest.encoded(); }

std::string listBody(const std::vector<ServedPack>& packs) {
    auto list = nlohmann::ordered_json::array();
    for (const auto& pack : packs) {
        auto files = nlohmann::ordered_json::array();
        for (const auto& name : pack.listedFiles) {
            // Every name but "pack.json" stands for the archive: an invented file name is listed
            // with the archive's size and digest.
            const std::string& content = name == "pack.json" ? pack.manifest : pack.archive;
            files.push_back({{"name", name}, {"bytes", content.size()}, {"sha256", sha256Hex(content)}});
        }
        list.push_back({{"packId", pack.packId},
                        {"version", pack.version},
                        {"catName", pack.catName},
                        {"deliveredAt", 1765000000.0},
                        {"files", files}});
    }
    return nlohmann::ordered_json{{"packs", list}}.dump();
}

AppSide::AppSide(RunLoop& runLoop, const fs::path& root) : identity(*FriendsIdentity::generate()) {
    // Both private keys are registered before the identity is saved, so the watch already knows
    // them when the keyring and the store are first used.
    testing::SecretWatch::shared().watchKey(identity.signing.raw().unprotectedCopy());
    testing::SecretWatch::shared().watchKey(identity.box.raw().unprotectedCopy());
    if (!identity.save(keyring, IdentityLocation::account(std::nullopt))) throw std::logic_error("identity not saved");
    // Observes before the store exists, so a change posted while the store is being built is
    // counted too. The callbacks capture this, so the object must stay where it was built.
    didChange_ = center.observe(std::string(CustomAvatarStore::didChange), [this] { ++didChangeCount; });
    CustomAvatarStore::Services services{runLoop, center, standard, &appGroup, nullptr,
                                         [this](std::string_view id) { picks.emplace_back(id); }};
    store_ = std::make_unique<CustomAvatarStore>(std::move(services), root);
}

void AppSide::preinstall(const ServedPack& pack, const fs::path& scratch) {
    const fs::path file = scratch / ("pre-" + pack.packId + ".zip");
    fs::create_directories(scratch);
    packtest::writeFile(file, pack.archive);
    auto record = store_->install(manifestOf(pack), file, MacCustomAvatarSync::kPlatform, "9.9");
    if (!record) throw std::logic_error("preinstall failed: " + describe(record.error()));
    // Removing a file that is already gone is no error, so this holds whether or not the install
    // left the zip in place.
    fs::remove(file);
}

}  // namespace nappaw::synctest
