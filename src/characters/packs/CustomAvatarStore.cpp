/*
 * Keeps installed avatar packs on disk as one folder per pack and version, with a JSON index that
 * says which version counts. An install checks the manifest and archive, extracts into a staging
 * folder, renames it into place and then commits the record to the index; an uninstall drops the
 * record first and the folder after it. Both change the list under commitLock_, swap the in-memory
 * snapshot under stateLock_, and hand publication to the main thread. Readers on any thread work
 * from copies of that snapshot and from two caches that are cleared with each change.
 */
#include "characters/packs/CustomAvatarStore.hpp"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <fstream>
#include <random>
#include <set>

#include "base/Defaults.hpp"
#include "base/NotificationCenter.hpp"
#include "base/RunLoop.hpp"
#include "base/Text.hpp"
#include "characters/packs/AvatarFileHash.hpp"
#include "characters/packs/PackJson.hpp"
#include "platform/ApplicationSupport.hpp"

namespace nappaw {

namespace fs = std::filesystem;

namespace {

// Staging and set-aside folders lie next to the version folders inside the pack's folder, so
// switching versions is a rename within one directory and not a copy.
constexpr std::string_view kStagingPrefix = ".staging-";
// A version folder being replaced waits here until the new one is committed.
constexpr std::string_view kReplacedPrefix = ".replaced-";

// A random (version 4) UUID in its standard upper-case text form. Staging names need to
// be unique, not secret.
std::string newUUID() {
    std::random_device device;
    std::uint8_t bytes[16];
    for (int i = 0; i < 16; i += 4) {
        const std::uint32_t word = device();
        for (int k = 0; k < 4; ++k) bytes[i + k] = static_cast<std::uint8_t>(word >> (8 * k));
    }
    // The upper half of byte 6 holds the version and the top two bits of byte 8 the variant: 0xAB
    // becomes 0x4B, and 0xFF becomes 0xBF.
    bytes[6] = static_cast<std::uint8_t>((bytes[6] & 0x0f) | 0x40);
    bytes[8] = static_cast<std::uint8_t>((bytes[8] & 0x3f) | 0x80);
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (int i = 0; i < 16; ++i) {
        if (i == 4 || i == 6 || i == 8 || i == 10) out.push_back('-');
        out.push_back(kHex[bytes[i] >> 4]);
        out.push_back(kHex[bytes[i] & 0x0f]);
    }
    return out;
}

// A path that is already gone is no error, and other failures are dropped, so cleanup never
// changes the result a caller reports.
void removeQuietly(const fs::path& path) {
    std::error_code ec;
    fs::remove_all(path, ec);
}

// Looks at the entry itself and not at a link's target, so a dangling link counts as existing. A
// status that cannot be read counts as absent.
bool existsAsAnything(const fs::path& path) {
    std::error_code ec;
    const auto status = fs::symlink_status(path, ec);
    return !ec && status.type() != fs::file_type::not_found && status.type() != fs::file_type::none;
}

// The lambda takes unsigned char because std::tolower is undefined for negative values, which a
// plain char above 127 may have.
std::string lowercased(std::string text) {
    std::ranges::transform(text, text.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

bool isStillExtension(const fs::path& file) {
    const std::string ext = lowercased(file.extension().string());
    return ext == ".png" || ext == ".heic" || ext == ".jpg" || ext == ".jpeg";
}

// True when the path, with every link resolved, lies below the folder (already resolved).
bool resolvesInside(const fs::path& path, const fs::path& resolvedFolder) {
    std::error_code ec;
    // canonical() needs an existing path, so a missing file or a broken link is reported as not
    // inside.
    const fs::path resolved = fs::canonical(path, ec);
    if (ec) return false;
    auto [folderEnd, pathIt] =
        std::mismatch(resolvedFolder.begin(), resolvedFolder.end(), resolved.begin(), resolved.end());
    // The comparison goes by whole path components: "/a/pack2/x" is not inside "/a/pack", though
    // the text begins the same. The folder itself does not count as inside either, since nothing
    // of the path is left over.
    return folderEnd == resolvedFolder.end() && pathIt != resolved.end();
}

// A caller's candidate name is a path below the version folder, never one that leaves it.
bool isPlainRelativeName(const std::string& name) {
    if (name.empty()) return false;
    const fs::path p(name);
    if (p.is_absolute()) return false;
    // Rejects ".." as a whole component anywhere, so "a/../b.png" fails while "a..b.png" passes.
    return std::ranges::none_of(p, [](const fs::path& part) { return part == ".."; });
}

CustomAvatarStore::FileSystemError fileError(const fs::path& path, std::error_code ec) {
    return CustomAvatarStore::FileSystemError{path.string(), ec};
}

}  // namespace

std::string CustomAvatarStore::VersionTooLow::localizedDescription() const {
    std::string text = localized("需要先把Velmo更新到 %@ 以上才能装这只猫。", "定制包版本过低提示");
    // A translation without the placeholder is returned as it stands.
    if (const auto at = text.find("%@"); at != std::string::npos) text.replace(at, 2, minAppVersion);
    return text;
}

// std::visit needs an overload for each alternative, so a new error type in InstallError also
// needs one here.
std::string describe(const CustomAvatarStore::InstallError& error) {
    struct Describer {
        std::string operator()(const AvatarPackError& e) const { return describe(e); }
        std::string operator()(const CustomAvatarStore::VersionTooLow& e) const {
            return std::string(CustomAvatarStore::VersionTooLow::domain) + " " +
                   std::to_string(CustomAvatarStore::VersionTooLow::code) + ": " + e.localizedDescription();
        }
        std::string operator()(const AvatarArchiveError& e) const { return describe(e); }
        std::string operator()(const CustomAvatarStore::FileSystemError& e) const {
            return e.path + ": " + e.code.message();
        }
    };
    return std::visit(Describer{}, error);
}

// mainThread_ takes the id of the constructing thread, and onMain() compares against it later, so
// the store must be built on the main thread. index_ is derived from root_ and relies on root_
// being declared first.
CustomAvatarStore::CustomAvatarStore(Services services, fs::path rootFolder)
    : services_(std::move(services)),
      root_(std::move(rootFolder)),
      index_(root_ / std::string(kIndexFileName)),
      mainThread_(std::this_thread::get_id()),
      alive_(std::make_shared<bool>(true)) {
    if (auto index = readIndex()) installedSnapshot_ = std::move(*index);
    else indexError_ = std::move(index.error());
    // publishInstalledIDs() reads installed_, so the list is set before it runs. No notification
    // is posted for the initial state.
    installed_.set(installedSnapshot_);
    publishInstalledIDs();
}

CustomAvatarStore::~CustomAvatarStore() = default;

fs::path CustomAvatarStore::defaultRootFolder(const ApplicationSupport& support) {
    if (const auto folder = support.folder()) return *folder / "Avatars";
    std::error_code ec;
    fs::path temp = fs::temp_directory_path(ec);
    if (ec) temp = "/tmp";
    return temp / "Lumaro" / "Avatars";
}

fs::path CustomAvatarStore::packFolder(std::string_view packId) const { return root_ / std::string(packId); }

fs::path CustomAvatarStore::versionFolder(std::string_view packId, std::int64_t version) const {
    return packFolder(packId) / ("v" + std::to_string(version));
}

// Returns a copy and takes stateLock_ itself, so it must not be called while that lock is held:
// the mutex is not recursive.
std::vector<InstalledCustomAvatar> CustomAvatarStore::snapshot() const {
    std::lock_guard lock(stateLock_);
    return installedSnapshot_;
}

void CustomAvatarStore::clearCaches() const {
    stillURLCache_.clear();
    stillImageCache_.clear();
}

std::expected<std::vector<InstalledCustomAvatar>, CustomAvatarStore::FileSystemError>
CustomAvatarStore::readIndex() const {
    std::error_code ec;
    const auto size = fs::file_size(index_, ec);
    // The empty braces make a successful result with an empty list: a missing index is a first
    // start, not an error.
    if (ec == std::errc::no_such_file_or_directory) return {};
    if (ec) return std::unexpected(fileError(index_, ec));
    // Checked before the buffer is allocated, so the file's size cannot demand more memory than
    // the limit.
    if (size > kMaxIndexBytes)
        return std::unexpected(fileError(index_, std::make_error_code(std::errc::file_too_large)));
    std::ifstream in(index_, std::ios::binary);
    std::string text(static_cast<std::size_t>(size), '\0');
    // A file that became shorter after its size was taken fails this read and is reported as an
    // I/O error, not decoded in part.
    if (!in || !in.read(text.data(), static_cast<std::streamsize>(text.size())))
        return std::unexpected(fileError(index_, std::make_error_code(std::errc::io_error)));
    // Text that was read but does not decode reads as no packs, as documented.
    nlohmann::json json;
    std::string error;
    if (!packjson::parse(text, json, error) || !json.is_array()) return {};

    std::vector<InstalledCustomAvatar> list;
    for (const auto& element : json) {
        // One bad record costs only itself; the others and their folders stay installed.
        auto record = InstalledCustomAvatar::decode(element);
        if (!record) continue;
        // The id names a folder under the root: it must never reach outside it.
        if (!AvatarPackManifest::isValidPackID(record->packId)) continue;
        // A record whose folder is gone is left out of the list in memory; the index file itself
        // is not rewritten until the next install or uninstall.
        if (!existsAsAnything(versionFolder(record->packId, record->version))) continue;
        list.push_back(std::move(*record));
    }
    return list;
}

// The outcome of creating the folder is not looked at; the result of the write alone decides.
bool CustomAvatarStore::writeIndex(const std::vector<InstalledCustomAvatar>& list) const {
    std::error_code ec;
    fs::create_directories(root_, ec);
    auto json = nlohmann::ordered_json::array();
    for (const auto& record : list) json.push_back(record.toJson());
    const std::string bytes = json.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
    return writeFileAtomically(index_, bytes);
}

void CustomAvatarStore::onMain(std::function<void()> work) {
    // On the main thread the work runs before onMain() returns, so a caller there sees the change
    // already published.
    if (std::this_thread::get_id() == mainThread_) {
        work();
        return;
    }
    // The work captures the store, which may be gone by the time the loop gets to it. The weak
    // pointer expires with the store and the work is then skipped; this holds as long as the store
    // is destroyed on the main thread.
    services_.runLoop.post([alive = std::weak_ptr<bool>(alive_), work = std::move(work)] {
        if (alive.lock()) work();
    });
}

void CustomAvatarStore::publishSnapshot() {
    // Takes the snapshot as it is now, not as it was when the work was queued, so a late
    // publication never brings back an older list.
    installed_.set(snapshot());
    // The commit has cleared the caches already; this drops answers that readers have stored
    // since.
    clearCaches();
    publishInstalledIDs();
}

void CustomAvatarStore::publishInstalledIDs() {
    // The set sorts the ids and removes duplicates, so the stored value does not depend on install
    // order.
    std::set<std::string> ids;
    for (const auto& record : installed_.value()) ids.insert(record.packId);
    const nlohmann::json value(std::vector<std::string>(ids.begin(), ids.end()));
    if (services_.appGroupDefaults) services_.appGroupDefaults->set(kInstalledPacksKey, value);
    services_.standardDefaults.set(kInstalledPacksKey, value);
}

// The notification comes last, so observers find the list and the stored ids already up to date.
void CustomAvatarStore::publishChange() {
    publishSnapshot();
    services_.notifications.post(std::string(didChange));
}

void CustomAvatarStore::finishRemoval(const std::string& packId) {
    publishSnapshot();
    const std::string saved = services_.standardDefaults.string(kSavedSkinKey).value_or(std::string(kDefaultSkinID));
    // Only a saved skin of the removed pack is replaced: for pack "cat" that is "custom.cat". With
    // no saved skin the default id is compared, which lacks the custom prefix and never matches.
    if (saved == AvatarPackManifest::skinID(packId) && services_.pickSkin) services_.pickSkin(kDefaultSkinID);
    services_.notifications.post(std::string(didChange));
}

// Nothing is written until manifest, application version, platform and archive have passed their
// checks. From then on, a failure before the commit removes the staged files and tries to put a
// set-aside folder back.
std::expected<InstalledCustomAvatar, CustomAvatarStore::InstallError> CustomAvatarStore::install(
    const AvatarPackManifest& manifest, const fs::path& archive, std::string_view platform,
    std::string_view appVersion) {
    // Comes before any path is built, because the pack id and version become folder names below.
    if (auto valid = manifest.validated(); !valid) return std::unexpected(valid.error());
    if (!manifest.supportsAppVersion(appVersion)) return std::unexpected(VersionTooLow{manifest.minAppVersion});
    const auto file = std::ranges::find(manifest.files, platform, &AvatarPackManifest::File::platform);
    if (file == manifest.files.end())
        return std::unexpected(AvatarPackError(AvatarPackError::UnsupportedPlatform{std::string(platform)}));
    if (auto verified = AvatarFileHash::verify(archive, file->sha256, file->bytes); !verified)
        return std::unexpected(verified.error());

    // The unread index still lists packs: a new one written now would drop them.
    if (indexError_) return std::unexpected(*indexError_);

    const fs::path pack = packFolder(manifest.packId);
    const fs::path target = versionFolder(manifest.packId, manifest.version);
    // A fresh name for each call keeps two installs of the same pack from extracting into one
    // folder. Creating it also creates the root and pack folders where they are missing.
    const fs::path staging = pack / (std::string(kStagingPrefix) + newUUID());
    std::error_code ec;
    fs::create_directories(staging, ec);
    if (ec) return std::unexpected(fileError(staging, ec));

    if (auto extracted = extractAvatarArchive(archive, staging, services_.archiveLimits); !extracted) {
        removeQuietly(staging);
        // The extraction error is itself a variant, so each alternative is unwrapped and wrapped
        // again as an InstallError.
        return std::visit([](auto&& e) -> std::unexpected<InstallError> { return std::unexpected(InstallError(e)); },
                          extracted.error());
    }
    // The manifest copy is a convenience; the install goes on without it.
    writeFileAtomically(staging / std::string(kManifestFileName), manifest.encoded());

    // A reinstall of the same version keeps the old folder aside until the index says yes.
    fs::path replaced;
    if (existsAsAnything(target)) {
        replaced = pack / (std::string(kReplacedPrefix) + newUUID());
        // The old folder has to move away first, since a directory cannot be renamed onto one that
        // has content.
        fs::rename(target, replaced, ec);
        if (ec) {
            removeQuietly(staging);
            return std::unexpected(fileError(target, ec));
        }
    }
    // The target is removed first because the old folder is renamed back to that same path. It
    // uses its own error code, so the ec that caused the failure is left alone.
    const auto rollBack = [&] {
        removeQuietly(target);
        if (!replaced.empty()) {
            std::error_code ignored;
            fs::rename(replaced, target, ignored);
        }
        removeQuietly(staging);
    };
    fs::rename(staging, target, ec);
    if (ec) {
        const auto error = fileError(target, ec);
        rollBack();
        return std::unexpected(error);
    }

    InstalledCustomAvatar record{manifest.packId,      manifest.version,
                                 manifest.displayName, manifest.motionListVersion,
                                 manifest.madeWith,    services_.runLoop.epochMillis()};
    std::optional<InstalledCustomAvatar> previous;
    {
        // Without this lock, two installs of different packs could start from the same list, and
        // the later index write would lose the other's record.
        std::lock_guard commit(commitLock_);
        auto list = snapshot();
        const auto same = std::ranges::find(list, record.packId, &InstalledCustomAvatar::packId);
        if (same != list.end()) {
            // The old record is kept for the cleanup below, and the new one takes its place in the
            // list, so an update does not change the order of packs.
            previous = *same;
            *same = record;
        } else {
            list.push_back(record);
        }
        if (!writeIndex(list)) {
            // Reporting success here would lose the pack at the next launch.
            rollBack();
            return std::unexpected(fileError(index_, std::make_error_code(std::errc::io_error)));
        }
        // Taken only after the index write, so readers do not wait for the disk. The lock order is
        // commitLock_, then stateLock_.
        std::lock_guard lock(stateLock_);
        installedSnapshot_ = std::move(list);
        clearCaches();
    }

    // The new version is in place and recorded: the one it replaces can go.
    if (!replaced.empty()) removeQuietly(replaced);
    // After an update from version 2 to 3 this removes "v2". For a reinstall of the same version
    // the path would be the folder just installed, hence the comparison.
    if (previous && previous->version != record.version)
        removeQuietly(versionFolder(previous->packId, previous->version));
    removeQuietly(staging);

    onMain([this] { publishChange(); });
    return record;
}

// The record goes before the files, so a folder that cannot be removed is no longer listed. An id
// that is not installed still leads to a publication.
void CustomAvatarStore::uninstall(std::string_view packId) {
    // As for install: rewriting the unread index would drop its records.
    if (indexError_) return;
    const std::string id(packId);
    {
        std::lock_guard commit(commitLock_);
        auto list = snapshot();
        std::erase_if(list, [&](const InstalledCustomAvatar& r) { return r.packId == id; });
        writeIndex(list);  // a failure leaves the old file; the folder check drops the record
        std::lock_guard lock(stateLock_);
        installedSnapshot_ = std::move(list);
        clearCaches();
    }
    // An id that breaks the rule could name a path outside the root: no file work for it.
    if (AvatarPackManifest::isValidPackID(id)) removeQuietly(packFolder(id));
    onMain([this, id] { finishRemoval(id); });
}

std::optional<fs::path> CustomAvatarStore::installedFolder(std::string_view packId) const {
    if (!AvatarPackManifest::isValidPackID(packId)) return std::nullopt;
    const auto list = snapshot();
    const auto it = std::ranges::find(list, packId, &InstalledCustomAvatar::packId);
    if (it == list.end()) return std::nullopt;
    fs::path folder = versionFolder(it->packId, it->version);
    // Asked on each call, because the folder may have been removed since the list was read.
    if (!existsAsAnything(folder)) return std::nullopt;
    return folder;
}

std::optional<fs::path> CustomAvatarStore::stillURL(std::string_view packId,
                                                    std::span<const std::string> candidates) const {
    // The candidates and their order are part of the key, as they decide the answer: pack "cat"
    // with two names gives "cat|a.png,b.png".
    std::string key(packId);
    key += '|';
    for (std::size_t i = 0; i < candidates.size(); ++i) {
        if (i > 0) key += ',';
        key += candidates[i];
    }
    // The outer optional tells whether an answer is cached, the inner one is the answer, so "no
    // picture" is remembered as well.
    if (auto cached = stillURLCache_.find(key)) return *cached;

    const auto remember = [&](std::optional<fs::path> answer) {
        stillURLCache_.insert(key, answer);
        return answer;
    };
    const auto folder = installedFolder(packId);
    if (!folder) return remember(std::nullopt);
    std::error_code ec;
    // The boundary is the pack's folder with its links resolved. A version folder that leads out
    // of it yields no picture at all.
    const fs::path resolvedPack = fs::canonical(packFolder(packId), ec);
    if (ec || !resolvesInside(*folder, resolvedPack)) return remember(std::nullopt);

    for (const std::string& name : candidates) {
        if (!isPlainRelativeName(name)) continue;
        const fs::path candidate = *folder / name;
        // Candidates are tried in the caller's order and need not have one of the picture
        // extensions; those apply only to the search below.
        if (existsAsAnything(candidate) && resolvesInside(candidate, resolvedPack)) return remember(candidate);
    }

    // Directory links are not descended into; file links must stay inside the pack.
    fs::recursive_directory_iterator it(*folder, fs::directory_options::skip_permission_denied, ec);
    // The iterator promises no particular order, so among several pictures any may come first. An
    // error while advancing ends the search with no picture.
    for (; !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        const fs::path& path = it->path();
        if (!isStillExtension(path)) continue;
        std::error_code linkError;
        // Only links need resolving here: directory links are not entered, so an ordinary file
        // found by the walk lies below the version folder.
        if (it->is_symlink(linkError) && !resolvesInside(path, resolvedPack)) continue;
        return remember(path);
    }
    return remember(std::nullopt);
}

// The key is the path alone, and a reinstall can put a different picture at the same path; that is
// why each change clears this cache too. Without a decoder the result is null.
std::shared_ptr<const StillImage> CustomAvatarStore::stillImage(const fs::path& file) const {
    const std::string key = file.string();
    if (auto cached = stillImageCache_.find(key)) return *cached;
    if (!services_.imageDecoder) return nullptr;
    auto image = services_.imageDecoder->decode(file);
    if (image) stillImageCache_.insert(key, image);
    return image;
}

}  // namespace nappaw
