#pragma once
// The custom avatar packs installed on this computer: one folder per pack under
// Application Support ("Lumaro/Avatars"), the index "installed.json", installation of a
// downloaded archive, removal, and the still pictures the custom skin draws.
//
// One instance is created by the app on the main thread and passed by reference. Install
// and uninstall may run on any thread; the published list, the installed ids in the
// defaults and the "CustomAvatarStore.didChange" notification change on the main thread.
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>
#include <variant>
#include <vector>

#include "base/Published.hpp"
#include "characters/packs/AvatarArchive.hpp"
#include "characters/packs/AvatarPackError.hpp"
#include "characters/packs/AvatarPackManifest.hpp"
#include "characters/packs/BoundedCache.hpp"
#include "characters/packs/InstalledCustomAvatar.hpp"
#include "characters/packs/StillImage.hpp"

namespace nappaw {

class ApplicationSupport;
class Defaults;
class NotificationCenter;
class RunLoop;

class CustomAvatarStore {
public:
    static constexpr std::string_view didChange = "CustomAvatarStore.didChange";
    static constexpr std::string_view kInstalledPacksKey = "avatar.installedPacks.v1";
    static constexpr std::string_view kSavedSkinKey = "character.currentSkin.v1";
    static constexpr std::string_view kDefaultSkinID = "builtin.77art";
    static constexpr std::string_view kIndexFileName = "installed.json";
    static constexpr std::string_view kManifestFileName = "pack.json";
    // The other platforms' archive formats cannot be read here; this build installs the
    // pack's zip archive.
    static constexpr std::string_view kInstallPlatform = "windows";
    static constexpr std::size_t kStillURLCacheLimit = 64;
    static constexpr std::size_t kStillImageCacheLimit = 48;
    // The index lists a handful of packs; a larger file is not ours, and is left alone.
    static constexpr std::uintmax_t kMaxIndexBytes = 4u * 1024u * 1024u;

    // The application is older than the pack's "minAppVersion".
    struct VersionTooLow {
        static constexpr std::string_view domain = "CustomAvatarStore";
        static constexpr int code = 1001;
        std::string minAppVersion;
        // "需要先把Velmo更新到 <min> 以上才能装这只猫。", through the string table.
        std::string localizedDescription() const;
        friend bool operator==(const VersionTooLow&, const VersionTooLow&) = default;
    };
    // A folder or file of the store could not be made, moved or written.
    struct FileSystemError {
        std::string path;
        std::error_code code;
        friend bool operator==(const FileSystemError&, const FileSystemError&) = default;
    };
    using InstallError = std::variant<AvatarPackError, VersionTooLow, AvatarArchiveError, FileSystemError>;

    struct Services {
        RunLoop& runLoop;                      // the main actor: publications hop here
        NotificationCenter& notifications;     // receives "CustomAvatarStore.didChange"
        Defaults& standardDefaults;            // the saved skin; the installed ids as well
        Defaults* appGroupDefaults = nullptr;  // the app-group suite, when one is configured
        const StillImageDecoder* imageDecoder = nullptr;
        // Picks a skin the way the user does (stores it, refreshes the widgets, notifies);
        // used when the pack of the saved skin goes away.
        std::function<void(std::string_view skinId)> pickSkin;
        AvatarArchiveLimits archiveLimits = {};
    };

    // Reads the index; creates nothing on disk.
    CustomAvatarStore(Services services, std::filesystem::path rootFolder);
    ~CustomAvatarStore();
    CustomAvatarStore(const CustomAvatarStore&) = delete;
    CustomAvatarStore& operator=(const CustomAvatarStore&) = delete;

    // Application Support followed by "Avatars" (the support folder is already "Lumaro");
    // the temporary folder followed by "Lumaro/Avatars" when there is none.
    static std::filesystem::path defaultRootFolder(const ApplicationSupport& support);

    const std::filesystem::path& rootFolder() const { return root_; }
    const std::filesystem::path& indexFile() const { return index_; }

    // Main thread.
    const Published<std::vector<InstalledCustomAvatar>>& installed() const { return installed_; }

    // Set when the index exists but could not be read at construction (larger than
    // kMaxIndexBytes, or the read failed): the list is then empty, and installs and
    // removals are refused, since writing a new index would drop the records it still
    // holds. The file and the pack folders stay as they are. Fixed for the store's life.
    const std::optional<FileSystemError>& indexError() const { return indexError_; }

    // The folder of the installed version of the pack, when it exists. Any thread.
    std::optional<std::filesystem::path> installedFolder(std::string_view packId) const;
    // The first candidate that exists in the installed folder, else the first picture
    // (png, heic, jpg, jpeg) found below it; answers are remembered until the next change.
    // Links that lead out of the pack's folder are not followed. Any thread.
    std::optional<std::filesystem::path> stillURL(std::string_view packId,
                                                  std::span<const std::string> candidates) const;
    // The decoded picture, cached by path; a failure is not cached. Any thread.
    std::shared_ptr<const StillImage> stillImage(const std::filesystem::path& file) const;

    // Validates, verifies and extracts the archive and switches the pack's version folder
    // in; the index is written before success is reported. Any thread; the archive file
    // stays where the caller put it. Fails with indexError() while that is set.
    std::expected<InstalledCustomAvatar, InstallError> install(const AvatarPackManifest& manifest,
                                                               const std::filesystem::path& archive,
                                                               std::string_view platform, std::string_view appVersion);
    // Removes the pack's record and folder. Never fails; does nothing while indexError()
    // is set. Any thread.
    void uninstall(std::string_view packId);

private:
    // Empty when there is no index; an error when one exists and cannot be read.
    std::expected<std::vector<InstalledCustomAvatar>, FileSystemError> readIndex() const;
    bool writeIndex(const std::vector<InstalledCustomAvatar>& list) const;
    std::vector<InstalledCustomAvatar> snapshot() const;
    std::filesystem::path packFolder(std::string_view packId) const;
    std::filesystem::path versionFolder(std::string_view packId, std::int64_t version) const;
    void clearCaches() const;
    void onMain(std::function<void()> work);
    void publishSnapshot();
    void publishInstalledIDs();
    void publishChange();
    void finishRemoval(const std::string& packId);

    Services services_;
    std::filesystem::path root_;
    std::filesystem::path index_;
    std::thread::id mainThread_;
    std::shared_ptr<bool> alive_;
    std::optional<FileSystemError> indexError_;

    Published<std::vector<InstalledCustomAvatar>> installed_;

    mutable std::mutex stateLock_;
    std::vector<InstalledCustomAvatar> installedSnapshot_;
    // Held across "new list, index write, snapshot swap", so index writes follow changes
    // in order and a failed write changes nothing.
    std::mutex commitLock_;

    mutable BoundedCache<std::optional<std::filesystem::path>> stillURLCache_{kStillURLCacheLimit};
    mutable BoundedCache<std::shared_ptr<const StillImage>> stillImageCache_{kStillImageCacheLimit};
};

std::string describe(const CustomAvatarStore::InstallError& error);

}  // namespace nappaw
