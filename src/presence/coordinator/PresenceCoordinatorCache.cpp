// The presence cache file and the two mirrors of the shared state in the standard
// defaults: loading (with its repairs and migrations) at construction, and the persist
// step after every change.
#include <cstdio>
#include <fstream>
#include <system_error>

#include <nlohmann/json.hpp>

#include "base/Defaults.hpp"
#include "base/JsonRead.hpp"
#include "presence/PresenceJson.hpp"
#include "presence/PresenceWidgetSnapshot.hpp"
#include "presence/coordinator/PetPresenceCoordinator.hpp"
#include "presence/coordinator/PresenceCacheFile.hpp"

namespace nappaw {

namespace {

// A setting that this device took over from its own defaults: after the epoch that a
// never-set value carries, before any real change.
constexpr PresenceDate kTakenFromDefaults = PresenceDate::fromMillis(1);

// Both halves must hold: a stamp of 0 with an empty writer is unset, while a stamp of 1 written
// with a device id is not. That is why a setting taken over with kTakenFromDefaults counts as set
// on the next load.
bool isUnsetStamp(PresenceDate stamp, const std::string& by) { return epochMilliseconds(stamp) == 0 && by.empty(); }

}  // namespace

// ---------------------------------------------------------------- reading and writing the file

std::optional<std::string> readPresenceCacheBytes(const std::filesystem::path& path) {
    // The size is checked before the buffer is allocated, so an oversized file is refused without
    // being read into memory.
    std::error_code ec;
    const auto size = std::filesystem::file_size(path, ec);
    if (ec || size > kMaxPresenceCacheBytes) return std::nullopt;
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::string bytes(static_cast<std::size_t>(size), '\0');
    in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // A file that shrank between the size query and the read gives fewer bytes than asked for. It
    // is refused, since the rest of the buffer would still be zero bytes.
    if (in.gcount() != static_cast<std::streamsize>(bytes.size())) return std::nullopt;
    return bytes;
}

std::optional<PetPresence> decodePresenceCache(std::string_view bytes) noexcept {
    // The limit is tested here as well because the bytes come from the caller and need not have
    // passed through readPresenceCacheBytes.
    if (bytes.size() > kMaxPresenceCacheBytes) return std::nullopt;
    auto parsed = parseJsonBounded(bytes);
    if (!parsed) return std::nullopt;
    auto decoded = decodePresenceValue<PetPresence>(*parsed);
    if (!decoded) return std::nullopt;
    return std::move(*decoded);
}

std::optional<std::string> encodePresenceCache(const PetPresence& presence) noexcept {
    auto encoded = encodePresenceValue(presence);
    if (!encoded) return std::nullopt;
    try {
        return encoded->dump();
    } catch (...) {
        return std::nullopt;  // text that is not UTF-8
    }
}

// ---------------------------------------------------------------- loading

PetState PetPresenceCoordinator::initialState() {
    // The skin and follow stamps are 0 with empty writers, the pattern isUnsetStamp looks for. A
    // later choice with a real stamp can therefore be told from these starting values.
    PetState state;
    state.activeSkinId = std::string(kDefaultSkinId);
    state.skinUpdatedAt = PresenceDate::fromMillis(0);
    state.skinUpdatedBy.clear();
    state.followYouEnabled = true;
    state.followUpdatedAt = PresenceDate::fromMillis(0);
    state.followUpdatedBy.clear();
    state.location = PetLocation::iphone;
    state.holderDeviceId.reset();
    state.travel.reset();
    state.visit.reset();
    state.note.reset();
    state.lastArrivedAt.reset();
    state.version = 0;
    state.updatedBy.clear();
    state.updatedAt = PresenceDate::fromMillis(0);
    return state;
}

// Needs presence_ to hold the current local device already, because that record is merged into
// whatever the cache contains. storedFollow is empty when the defaults hold no follow choice.
PetPresence PetPresenceCoordinator::loadPresence(PresenceDate now, std::optional<bool> storedFollow) {
    // A cache that is there but unusable is kept beside the fresh one rather than
    // overwritten, so what the user's pet was can still be recovered by hand.
    const auto moveAside = [&] {
        // The suffix is appended to the full path, so the file stays in its folder: at
        // 1700000000000 ms the name gains ".corrupt-1700000000000".
        auto aside = storageURL_;
        aside += ".corrupt-" + std::to_string(epochMilliseconds(now));
        std::error_code ignored;
        std::filesystem::rename(storageURL_, aside, ignored);
    };
    const auto bytes = readPresenceCacheBytes(storageURL_);
    if (!bytes) {
        // The reader returns the same empty result for a missing file and an oversized one, so the
        // size is asked for again. A missing file sets ec, and there is nothing to move.
        std::error_code ec;
        const auto size = std::filesystem::file_size(storageURL_, ec);
        if (!ec && size > kMaxPresenceCacheBytes) moveAside();
        return freshPresence(now, storedFollow);
    }
    auto cached = decodePresenceCache(*bytes);
    if (!cached) {
        moveAside();
        return freshPresence(now, storedFollow);
    }

    PetPresence p = std::move(*cached);
    RegisteredDevice local = presence_->localDevice;
    // The cached push token is carried over when the current device record has none, together with
    // its flag so that the two agree.
    if (!local.pushToken && p.localDevice.pushToken) {
        local.pushToken = p.localDevice.pushToken;
        local.hasPushToken = p.localDevice.hasPushToken;
    }
    if (local.deviceId == p.localDevice.deviceId) p.localDevice = local;

    // Order matters: stale devices go first, then this device is entered, and the repair runs last
    // so that it sees the registry in its final form.
    const auto removed = p.registry.pruneStale(now);
    p.registry.upsert(local, now);
    p.repairAfterDeviceRemoval(removed, now);

    // The defaults count only while the cached follow setting is unset. A stored "off" gets stamp
    // 1 and this device's id, so it becomes a choice; a stored "on" equals the starting value and
    // stays unstamped.
    if (storedFollow && isUnsetStamp(p.state.followUpdatedAt, p.state.followUpdatedBy)) {
        p.state.followYouEnabled = *storedFollow;
        if (!*storedFollow) {
            p.state.followUpdatedAt = kTakenFromDefaults;
            p.state.followUpdatedBy = local.deviceId;
        }
    }
    return p;
}

PetPresence PetPresenceCoordinator::freshPresence(PresenceDate now, std::optional<bool> storedFollow) const {
    const RegisteredDevice& local = presence_->localDevice;
    PetState state = initialState();
    // A skin other than the default one is stamped as this device's choice. The default skin keeps
    // stamp 0, the same as a state in which nobody chose.
    if (auto skin = userDefaults_.string(kCurrentSkinKey)) {
        state.activeSkinId = *skin;
        if (*skin != kDefaultSkinId) {
            state.skinUpdatedAt = kTakenFromDefaults;
            state.skinUpdatedBy = local.deviceId;
        }
    }
    state.followYouEnabled = storedFollow.value_or(true);
    // Comparing the optional with false is true only when it holds false; an empty one does not
    // match, so a missing choice leaves the setting unstamped.
    if (storedFollow == false) {
        state.followUpdatedAt = kTakenFromDefaults;
        state.followUpdatedBy = local.deviceId;
    }

    PetPresence p;
    p.localDevice = local;
    p.state = std::move(state);
    const PresenceDate registeredAt = local.lastActiveAt;
    const auto removed = p.registry.pruneStale(registeredAt);
    p.registry.upsert(local, registeredAt);
    p.repairAfterDeviceRemoval(removed, registeredAt);
    // With a relay configured, adoption is left to syncWithRelay, which passes adopt after the
    // relay's snapshot has been merged.
    p.placeInitialHolder(PetPresence::PhonelessAdoption::wait, now);
    return p;
}

// ---------------------------------------------------------------- persist

void PetPresenceCoordinator::persist(PresenceDate now) {
    const PetState& state = presence_->state;

    // The defaults are written only on a difference, so a persist that changes neither mirrored
    // setting leaves both keys untouched.
    const auto storedSkin = userDefaults_.string(kCurrentSkinKey);
    if (!storedSkin || *storedSkin != state.activeSkinId) userDefaults_.setString(kCurrentSkinKey, state.activeSkinId);

    // A follow choice nobody ever made stays out of the defaults.
    const bool neverSet = epochMilliseconds(state.followUpdatedAt) <= 0 && !userDefaults_.contains(kFollowYouKey);
    if (!neverSet) {
        const auto storedFollow = userDefaults_.boolValue(kFollowYouKey);
        if (!storedFollow || *storedFollow != state.followYouEnabled) {
            userDefaults_.setBool(kFollowYouKey, state.followYouEnabled);
        }
    }

    publishPresenceWidgetSnapshot(widgetDefaults_, presence_.value(), now, calendar_, language_,
                                  onWidgetPresenceChanged);
    writeCacheFile();
}

void PetPresenceCoordinator::writeCacheFile() {
    // If encoding fails, the method returns before the write and the previous cache file stays as
    // it was.
    const auto bytes = encodePresenceCache(presence_.value());
    if (!bytes) return;
    // Written owner-only (0600): it names the account's devices and their push tokens.
    writeFileAtomically(storageURL_, *bytes);
}

}  // namespace nappaw
