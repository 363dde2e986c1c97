// A custom avatar pack's "pack.json" and the server's pack list: what decodes encodes to
// text that decodes equal; a manifest that validates keeps every rule of validated().
#include <cctype>
#include <cstdint>
#include <set>
#include <string>

#include <nlohmann/json.hpp>

#include "characters/packs/AvatarPackList.hpp"
#include "characters/packs/AvatarPackManifest.hpp"
#include "fuzz/FuzzCheck.hpp"

using namespace nappaw;

namespace {

bool isLowerHex64(const std::string& text) {
    if (text.size() != 64) return false;
    for (const char c : text)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    return true;
}

void checkManifest(const AvatarPackManifest& manifest) {
    const auto again = AvatarPackManifest::parse(manifest.encoded());
    FUZZ_CHECK(again && *again == manifest);
    FUZZ_CHECK(manifest.supportsAppVersion(manifest.minAppVersion));
    (void)manifest.supportsAppVersion("1.0");

    const auto valid = manifest.validated();
    if (!valid) return;
    FUZZ_CHECK(*valid == manifest);
    FUZZ_CHECK(AvatarPackManifest::isValidPackID(manifest.packId));
    FUZZ_CHECK(AvatarPackManifest::packIDFromSkinID(AvatarPackManifest::skinID(manifest.packId)) == manifest.packId);
    FUZZ_CHECK(manifest.version >= 1);
    std::set<std::string> platforms;
    for (const auto& file : manifest.files) {
        FUZZ_CHECK(AvatarPackManifest::supportedPlatforms().contains(file.platform));
        FUZZ_CHECK(platforms.insert(file.platform).second);
        FUZZ_CHECK(AvatarPackManifest::fileName(file.platform) == file.name);
        FUZZ_CHECK(file.bytes >= 1);
        FUZZ_CHECK(isLowerHex64(file.sha256));
        // An archive name is a plain file name: it never leaves the pack's folder.
        FUZZ_CHECK(file.name.find('/') == std::string::npos && file.name != ".." && file.name != ".");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto text = fuzz::text(data, size);
    if (const auto manifest = AvatarPackManifest::parse(text)) checkManifest(*manifest);

    if (const auto list = AvatarPackList::parse(text)) {
        const auto again = AvatarPackList::parse(list->toJson().dump());
        FUZZ_CHECK(again && *again == *list);
    }

    // Pack ids: the rule, and skin ids built from them.
    const std::string id(text.substr(0, 40));
    if (AvatarPackManifest::isValidPackID(id)) {
        FUZZ_CHECK(!id.empty() && id.size() <= 32);
        for (const char c : id) FUZZ_CHECK(std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-');
    }
    if (const auto packId = AvatarPackManifest::packIDFromSkinID(text))
        FUZZ_CHECK(AvatarPackManifest::skinID(*packId) == text);
    return 0;
}
