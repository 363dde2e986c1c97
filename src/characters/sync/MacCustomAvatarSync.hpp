#pragma once
// Brings the custom avatar packs the server delivered to the account onto this computer
// and removes installed packs the server no longer lists. One pass: list the delivered
// packs, remove what is installed but not listed, then fetch and install, one pack after
// another, every listed pack that is missing or older here. Passes never overlap.
//
// One instance is created by the app and passed by reference. Everything but the install
// itself runs on the main actor; the install (digest, extraction, file moves) runs on a
// worker and reports back through the run loop.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

#include "base/Published.hpp"
#include "characters/packs/CustomAvatarStore.hpp"
#include "server/ServerURL.hpp"

namespace nappaw {

class CloudSyncAccess;
class HttpTransport;
class RunLoop;

class MacCustomAvatarSync {
public:
    // The file under which a pack's manifest is fetched.
    static constexpr std::string_view kManifestFileName = "pack.json";
    // Start of the name of one pack's temporary folder, followed by a new UUID.
    static constexpr std::string_view kTemporaryFolderPrefix = "mac-avatar-";
    // The platform whose archive this build fetches and installs: the one the store can
    // extract.
    static constexpr std::string_view kPlatform = CustomAvatarStore::kInstallPlatform;
    // That platform's archive file name ("windows.zip"): a delivered pack is considered
    // only when its list entry has a file of exactly this name.
    static std::string archiveFileName();
    // The application's version as packs compare it with their "minAppVersion"; "1.0"
    // when the build names none.
    static std::string currentAppVersion();

    // Runs one install off the main actor; the work posts its own result back.
    using BackgroundRunner = std::function<void(std::function<void()> work)>;

    struct Services {
        // The first four outlive the sync.
        RunLoop& runLoop;           // the main actor
        HttpTransport& session;     // the shared HTTP session
        CustomAvatarStore& store;   // installs and removes packs
        CloudSyncAccess& account;   // the pause switch and the request signer
        // The server's root, read afresh for every pass; none: not configured.
        std::function<std::optional<ServerURL>()> baseURL = {};  // empty: FriendsConfig::defaultBaseURL
        std::filesystem::path temporaryFolder = {};              // empty: the system's temporary folder
        std::string appVersion = {};                             // empty: currentAppVersion()
        BackgroundRunner runInBackground = {};                   // empty: one worker thread of this object
    };

    explicit MacCustomAvatarSync(Services services);
    // Cancels a running pass's request and waits for a running install to end.
    ~MacCustomAvatarSync();
    MacCustomAvatarSync(const MacCustomAvatarSync&) = delete;
    MacCustomAvatarSync& operator=(const MacCustomAvatarSync&) = delete;

    // True while a pass runs. Main actor.
    const Published<bool>& isSyncing() const { return isSyncing_; }

    // Runs one pass; `done` is called once on the main actor when it is over. A call while
    // a pass runs, or when the server is not configured, cloud sync is paused or there is
    // no signer, changes nothing and `done` is posted at once. Never fails: a failure
    // costs only the pack it happened to, or the whole pass when the list fails.
    void sync(std::function<void()> done = {});

private:
    struct Pass;
    enum class Phase : std::uint8_t;

    // Wraps a completion so it runs only while this object lives and its pass still
    // waits in that phase.
    template <class Handler>
    auto whenCurrent(Phase phase, Handler handler);

    void removeUndelivered();
    void nextPack();
    void fetchManifest(std::size_t position);
    void fetchArchive();
    void installPack();
    void abandonPack();
    void finishPass();
    std::optional<std::filesystem::path> makeTemporaryFolder() const;

    Services services_;
    Published<bool> isSyncing_{false};
    std::unique_ptr<Pass> pass_;
    std::shared_ptr<bool> alive_;
    std::jthread installer_;
};

}  // namespace nappaw
