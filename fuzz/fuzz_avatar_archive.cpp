// Installing a pack's zip archive (libarchive) into the custom avatar store, with a
// manifest that matches the archive's size and digest: nothing is ever created outside
// the store's folder, nothing extracted is a link, the limits hold, a failed install
// leaves no folder of the pack behind and a successful one is listed and on disk.
#include <cstdint>
#include <filesystem>
#include <string>

#include "base/Defaults.hpp"
#include "base/NotificationCenter.hpp"
#include "characters/packs/AvatarPackManifest.hpp"
#include "characters/packs/CustomAvatarStore.hpp"
#include "crypto/Sha256.hpp"
#include "fuzz/FuzzCheck.hpp"
#include "platform/fake/ManualRunLoop.hpp"

using namespace nappaw;
namespace fs = std::filesystem;

namespace {

constexpr std::size_t kMaxEntries = 64;
constexpr std::uint64_t kMaxBytes = 1u << 20;

std::string hex(const Sha256::Digest& digest) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string out;
    for (const auto b : digest) {
        out += kDigits[b >> 4];
        out += kDigits[b & 15];
    }
    return out;
}

bool inside(const fs::path& path, const fs::path& folder) {
    const auto rel = path.lexically_relative(folder);
    return !rel.empty() && *rel.begin() != "..";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const fuzz::ScratchFolder scratch("archive");
    scratch.reset();
    const fs::path root = scratch.path() / "Avatars";
    const fs::path upload = scratch.write("upload/windows.zip", fuzz::text(data, size));

    AvatarPackManifest manifest;
    manifest.packId = "fuzzpack";
    manifest.version = 1;
    manifest.motionListVersion = "1";
    manifest.displayName = "fuzz";
    manifest.minAppVersion = "1.0";
    manifest.files.push_back({"windows", "windows.zip", static_cast<std::int64_t>(size),
                              hex(Sha256::hash(ByteView(data, size)))});

    ManualRunLoop loop;
    NotificationCenter notifications;
    MemoryDefaults defaults;
    CustomAvatarStore store(CustomAvatarStore::Services{loop, notifications, defaults, nullptr, nullptr, {},
                                                        AvatarArchiveLimits{kMaxEntries, kMaxBytes}},
                            root);
    const auto result = store.install(manifest, upload, "windows", "1.0");
    loop.runPending();

    const fs::path version = root / "fuzzpack" / "v1";
    std::uint64_t bytes = 0;
    std::size_t files = 0;
    for (auto it = fs::recursive_directory_iterator(scratch.path()); it != fs::recursive_directory_iterator(); ++it) {
        const auto& path = it->path();
        const auto status = it->symlink_status();
        if (path == upload || path == upload.parent_path()) continue;
        FUZZ_CHECK(inside(path, root) || path == root);
        FUZZ_CHECK(!fs::is_symlink(status));
        FUZZ_CHECK(fs::is_regular_file(status) || fs::is_directory(status));
        if (!inside(path, version)) continue;
        if (!fs::is_regular_file(status)) continue;
        ++files;
        if (path != version / "pack.json") bytes += fs::file_size(path);
    }
    // At most one file per entry, besides the manifest copy.
    FUZZ_CHECK(files <= kMaxEntries + 1);
    FUZZ_CHECK(bytes <= kMaxBytes);

    if (result) {
        FUZZ_CHECK(fs::is_directory(version));
        FUZZ_CHECK(store.installedFolder("fuzzpack") == version);
        FUZZ_CHECK(store.installed().value().size() == 1);
    } else {
        FUZZ_CHECK(!fs::exists(version));
        FUZZ_CHECK(!store.installedFolder("fuzzpack"));
        // No staging folder is left behind.
        if (fs::exists(root / "fuzzpack")) FUZZ_CHECK(fs::is_empty(root / "fuzzpack"));
    }
    return 0;
}
