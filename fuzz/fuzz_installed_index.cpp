// The custom avatar store's index "installed.json", read when the store starts: only
// records that decode, carry a valid pack id and have their version folder are listed;
// reading creates nothing on disk; each listed record encodes and decodes back equal.
#include <cstdint>
#include <filesystem>
#include <set>
#include <string>

#include <nlohmann/json.hpp>

#include "base/Defaults.hpp"
#include "base/NotificationCenter.hpp"
#include "characters/packs/AvatarPackManifest.hpp"
#include "characters/packs/CustomAvatarStore.hpp"
#include "characters/packs/InstalledCustomAvatar.hpp"
#include "fuzz/FuzzCheck.hpp"
#include "platform/fake/ManualRunLoop.hpp"

using namespace nappaw;
namespace fs = std::filesystem;

namespace {

std::set<std::string> listing(const fs::path& root) {
    std::set<std::string> paths;
    for (const auto& entry : fs::recursive_directory_iterator(root)) paths.insert(entry.path().string());
    return paths;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const fuzz::ScratchFolder scratch("installed");
    scratch.reset();
    // Installed folders for the ids the seeds use; a link that leads out of the root.
    const fs::path root = scratch.path() / "Avatars";
    for (const char* folder : {"tabby/v1", "tabby/v2", "cat-7/v3", "A_b/v1"}) fs::create_directories(root / folder);
    fs::create_symlink("/", root / "escape");
    scratch.write("Avatars/installed.json", fuzz::text(data, size));
    const auto before = listing(scratch.path());

    ManualRunLoop loop;
    NotificationCenter notifications;
    MemoryDefaults defaults;
    CustomAvatarStore store(CustomAvatarStore::Services{loop, notifications, defaults, nullptr, nullptr, {}, {}}, root);
    loop.runPending();

    FUZZ_CHECK(!store.indexError());
    FUZZ_CHECK(listing(scratch.path()) == before);
    std::set<std::string> ids;
    for (const auto& record : store.installed().value()) {
        FUZZ_CHECK(AvatarPackManifest::isValidPackID(record.packId));
        FUZZ_CHECK(fs::is_directory(root / record.packId / ("v" + std::to_string(record.version))));
        const auto again = InstalledCustomAvatar::decode(nlohmann::json::parse(record.toJson().dump()));
        FUZZ_CHECK(again && *again == record);
        ids.insert(record.packId);
        const auto folder = store.installedFolder(record.packId);
        FUZZ_CHECK(folder && folder->parent_path().parent_path() == root);
    }
    FUZZ_CHECK(!store.installedFolder("escape"));
    FUZZ_CHECK(!store.installedFolder(".."));
    return 0;
}
