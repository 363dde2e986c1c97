#include "characters/sync/MacCustomAvatarSync.hpp"

#include <algorithm>
#include <array>
#include <map>
#include <random>
#include <set>
#include <utility>
#include <vector>

#include "base/Log.hpp"
#include "base/RunLoop.hpp"
#include "characters/packs/AvatarPackList.hpp"
#include "characters/packs/AvatarPackManifest.hpp"
#include "characters/sync/CloudSyncAccess.hpp"
#include "crypto/SecureRandom.hpp"
#include "server/FriendsClient.hpp"

#ifndef LUMARO_APP_VERSION
#define LUMARO_APP_VERSION ""
#endif

namespace nappaw {

namespace fs = std::filesystem;

namespace {

// A random (version 4) UUID in its standard upper-case text form; temporary folder names
// must be unique and not guessable by other users of the temporary folder.
std::string newUUID() {
    std::array<std::uint8_t, 16> bytes{};
    if (!SecureRandom::fill(bytes)) {
        std::random_device device;
        for (auto& byte : bytes) byte = static_cast<std::uint8_t>(device());
    }
    bytes[6] = static_cast<std::uint8_t>((bytes[6] & 0x0f) | 0x40);
    bytes[8] = static_cast<std::uint8_t>((bytes[8] & 0x3f) | 0x80);
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (i == 4 || i == 6 || i == 8 || i == 10) out.push_back('-');
        out.push_back(kHex[bytes[i] >> 4]);
        out.push_back(kHex[bytes[i] & 0x0f]);
    }
    return out;
}

void removeQuietly(const fs::path& path) {
    if (path.empty()) return;
    std::error_code ignored;
    fs::remove_all(path, ignored);
}

std::expected<AvatarPackList, JsonDecodeError> decodePackList(std::string_view body) {
    auto list = AvatarPackList::parse(body);
    if (!list) return std::unexpected(JsonDecodeError{std::move(list.error())});
    return std::move(*list);
}

}  // namespace

enum class MacCustomAvatarSync::Phase : std::uint8_t {
    listing,
    manifestTicket,
    manifestDownload,
    archiveTicket,
    archiveDownload,
    installing,
};

struct MacCustomAvatarSync::Pass {
    explicit Pass(FriendsClient c) : client(std::move(c)) {}
    ~Pass() { removeQuietly(temporaryFolder); }

    FriendsClient client;
    Phase phase = Phase::listing;
    ServerCall call;  // the request in flight, cancelled when the sync goes away
    AvatarPackList delivered;
    // Installed version by pack id, read once after the removals.
    std::map<std::string, std::int64_t, std::less<>> installedVersions;
    std::size_t nextPosition = 0;  // the next pack of the delivered list to look at
    std::size_t position = 0;      // the pack in hand
    std::optional<AvatarPackManifest> manifest;
    fs::path temporaryFolder;  // of the pack in hand until the install takes it over
    std::vector<std::function<void()>> waiters;
};

std::string MacCustomAvatarSync::archiveFileName() {
    return AvatarPackManifest::fileName(kPlatform).value_or(std::string{});
}

std::string MacCustomAvatarSync::currentAppVersion() {
    const std::string_view version = LUMARO_APP_VERSION;
    return version.empty() ? std::string("1.0") : std::string(version);
}

MacCustomAvatarSync::MacCustomAvatarSync(Services services)
    : services_(std::move(services)), alive_(std::make_shared<bool>(true)) {
    if (!services_.baseURL) services_.baseURL = &FriendsConfig::defaultBaseURL;
    if (services_.appVersion.empty()) services_.appVersion = currentAppVersion();
    if (!services_.runInBackground) {
        services_.runInBackground = [this](std::function<void()> work) {
            // The previous install has already posted its result; this only reaps it.
            if (installer_.joinable()) installer_.join();
            installer_ = std::jthread(std::move(work));
        };
    }
}

MacCustomAvatarSync::~MacCustomAvatarSync() {
    alive_.reset();
    if (pass_) pass_->call.cancel();
    if (installer_.joinable()) installer_.join();
}

template <class Handler>
auto MacCustomAvatarSync::whenCurrent(Phase phase, Handler handler) {
    return [this, alive = std::weak_ptr<bool>(alive_), phase, handler = std::move(handler)](auto result) mutable {
        if (!alive.lock() || !pass_ || pass_->phase != phase) return;
        handler(std::move(result));
    };
}

void MacCustomAvatarSync::sync(std::function<void()> done) {
    const auto returnAtOnce = [&] {
        if (done) services_.runLoop.post(std::move(done));
    };
    if (isSyncing_.value()) return returnAtOnce();
    FriendsConfig config{services_.baseURL(), "production"};
    if (!config.baseURL) return returnAtOnce();
    if (services_.account.isCloudSyncPaused()) return returnAtOnce();
    auto signer = services_.account.makeSigner(config);
    if (!signer) return returnAtOnce();

    isSyncing_.set(true);
    pass_ = std::make_unique<Pass>(FriendsClient(std::move(config), std::move(*signer), services_.session,
                                                 services_.runLoop));
    if (done) pass_->waiters.push_back(std::move(done));
    pass_->phase = Phase::listing;
    pass_->call = pass_->client.listAvatarPacks<AvatarPackList>(
        decodePackList, whenCurrent(Phase::listing, [this](ServerResult<AvatarPackList> list) {
            // A failed list changes nothing here: no removal, no install.
            if (!list) return finishPass();
            pass_->delivered = std::move(*list);
            removeUndelivered();
            nextPack();
        }));
}

void MacCustomAvatarSync::removeUndelivered() {
    std::set<std::string, std::less<>> deliveredIDs;
    for (const auto& record : pass_->delivered.packs) deliveredIDs.insert(record.packId);

    // The server's list is the account's truth: a pack it no longer delivers leaves this
    // computer, even when the list is empty. A list that failed never gets here.
    const std::vector<InstalledCustomAvatar> installed = services_.store.installed().value();
    for (const auto& record : installed) {
        if (deliveredIDs.contains(record.packId)) continue;
        logLine("custom avatar sync: removing pack " + record.packId + ", no longer delivered");
        services_.store.uninstall(record.packId);
    }

    // Removals on the main actor are published at once, so this is the list after them.
    // Should the index hold a pack twice, the first record counts, as it does for the store.
    for (const auto& record : services_.store.installed().value())
        pass_->installedVersions.try_emplace(record.packId, record.version);
}

void MacCustomAvatarSync::nextPack() {
    const std::string archiveName = archiveFileName();
    auto& pass = *pass_;
    while (pass.nextPosition < pass.delivered.packs.size()) {
        const std::size_t position = pass.nextPosition++;
        const auto& record = pass.delivered.packs[position];
        const bool hasArchive = std::ranges::any_of(
            record.files, [&](const AvatarPackList::AvatarPackRecord::Entry& e) { return e.name == archiveName; });
        if (!hasArchive) continue;
        // The id goes into request paths and, through the manifest, into folder names.
        if (!AvatarPackManifest::isValidPackID(record.packId)) continue;
        if (const auto it = pass.installedVersions.find(record.packId);
            it != pass.installedVersions.end() && it->second >= record.version)
            continue;
        return fetchManifest(position);
    }
    finishPass();
}

void MacCustomAvatarSync::fetchManifest(std::size_t position) {
    auto& pass = *pass_;
    pass.position = position;
    pass.manifest.reset();
    pass.phase = Phase::manifestTicket;
    const std::string packId = pass.delivered.packs[position].packId;
    pass.call = pass.client.requestAvatarDownloadTicket(
        packId, kManifestFileName, whenCurrent(Phase::manifestTicket, [this](ServerResult<AvatarDownloadTicket> ticket) {
            if (!ticket) return abandonPack();
            pass_->phase = Phase::manifestDownload;
            pass_->call = pass_->client.downloadAvatarPack(
                *ticket, whenCurrent(Phase::manifestDownload, [this](ServerResult<std::string> bytes) {
                    if (!bytes) return abandonPack();
                    auto manifest = AvatarPackManifest::parse(*bytes);
                    if (!manifest || !manifest->validated()) return abandonPack();
                    // The manifest must describe the pack it was fetched for: another id
                    // or version would install under a folder and record nobody asked for.
                    const auto& record = pass_->delivered.packs[pass_->position];
                    if (manifest->packId != record.packId || manifest->version != record.version)
                        return abandonPack();
                    pass_->manifest = std::move(*manifest);
                    fetchArchive();
                }));
        }));
}

void MacCustomAvatarSync::fetchArchive() {
    auto& pass = *pass_;
    pass.phase = Phase::archiveTicket;
    const std::string packId = pass.delivered.packs[pass.position].packId;
    pass.call = pass.client.requestAvatarDownloadTicket(
        packId, archiveFileName(), whenCurrent(Phase::archiveTicket, [this](ServerResult<AvatarDownloadTicket> ticket) {
            if (!ticket) return abandonPack();
            auto folder = makeTemporaryFolder();
            if (!folder) return abandonPack();
            pass_->temporaryFolder = *folder;
            pass_->phase = Phase::archiveDownload;
            pass_->call = pass_->client.downloadAvatarPackToFile(
                *ticket, *folder / archiveFileName(),
                whenCurrent(Phase::archiveDownload, [this](ServerResult<void> downloaded) {
                    if (!downloaded) return abandonPack();
                    installPack();
                }));
        }));
}

void MacCustomAvatarSync::installPack() {
    auto& pass = *pass_;
    pass.phase = Phase::installing;
    pass.call = {};
    // From here the work owns the temporary folder and deletes it, whatever happens to us.
    const fs::path folder = std::exchange(pass.temporaryFolder, fs::path{});
    auto finished = whenCurrent(Phase::installing, [this](bool) {
        pass_->manifest.reset();
        nextPack();
    });
    services_.runInBackground([&store = services_.store, &runLoop = services_.runLoop, manifest = *pass.manifest,
                               folder, appVersion = services_.appVersion,
                               finished = std::move(finished)]() mutable {
        // A failed install leaves the store as it was; the pack is tried again next pass.
        (void)store.install(manifest, folder / archiveFileName(), kPlatform, appVersion);
        removeQuietly(folder);
        runLoop.post([finished = std::move(finished)]() mutable { finished(true); });
    });
}

void MacCustomAvatarSync::abandonPack() {
    auto& pass = *pass_;
    removeQuietly(std::exchange(pass.temporaryFolder, fs::path{}));
    pass.manifest.reset();
    pass.call = {};
    nextPack();
}

void MacCustomAvatarSync::finishPass() {
    auto waiters = std::move(pass_->waiters);
    pass_.reset();
    isSyncing_.set(false);
    for (auto& waiter : waiters) waiter();
}

std::optional<fs::path> MacCustomAvatarSync::makeTemporaryFolder() const {
    std::error_code ec;
    fs::path base = services_.temporaryFolder;
    if (base.empty()) base = fs::temp_directory_path(ec);
    if (ec || base.empty()) return std::nullopt;
    fs::create_directories(base, ec);
    if (ec) return std::nullopt;
    const fs::path folder = base / (std::string(kTemporaryFolderPrefix) + newUUID());
    // A fresh name: anything already there is not ours. Private, as the user's photos
    // pass through it.
    if (!fs::create_directory(folder, ec) || ec) return std::nullopt;
    fs::permissions(folder, fs::perms::owner_all, fs::perm_options::replace, ec);
    return folder;
}

}  // namespace nappaw
