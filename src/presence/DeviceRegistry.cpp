/*
 * Maintains the device list: scores fade with idle time, stale entries drop out, and both ways of
 * changing the list end with it sorted by activity. A single update prunes first and then merges
 * or inserts, while a server list is merged with the local record first and pruned afterwards.
 * Staleness goes by the last sighting, but order goes by the last activity.
 */
#include "presence/DeviceRegistry.hpp"

#include <algorithm>
#include <cmath>
#include <unordered_map>

namespace nappaw {

namespace {

constexpr double kScoreFadeSeconds = 600;

bool moreRecentlyActive(const RegisteredDevice& a, const RegisteredDevice& b) {
    const auto ta = epochMilliseconds(a.lastActiveAt);
    const auto tb = epochMilliseconds(b.lastActiveAt);
    if (ta != tb) return ta > tb;
    return a.deviceId < b.deviceId;
}

}  // namespace

std::int64_t RegisteredDevice::effectiveActiveScore(PresenceDate now) const {
    if (activeScore <= 0) return 0;
    // A last activity later than now counts as zero elapsed, so the result never exceeds the
    // stored score.
    const double elapsed = std::max(0.0, secondsBetween(lastActiveAt, now));
    if (!(elapsed < kScoreFadeSeconds)) return 0;
    // A score of 80 after 150 s gives 80 × 0.75 = 60. Rounding can reach zero before the fade
    // ends: 1 after 400 s gives 0.33, so 0.
    return static_cast<std::int64_t>(
        std::round(static_cast<double>(activeScore) * (1.0 - elapsed / kScoreFadeSeconds)));
}

void DeviceRegistry::sortByActivity() {
    std::stable_sort(devices.begin(), devices.end(), moreRecentlyActive);
}

std::vector<std::string> DeviceRegistry::pruneStale(PresenceDate now) {
    const std::int64_t cutoff =
        epochMilliseconds(now) - static_cast<std::int64_t>(kStaleAfterSeconds * 1000);
    std::vector<std::string> removed;
    std::erase_if(devices, [&](const RegisteredDevice& device) {
        const PresenceDate reference = device.seenAt.value_or(device.lastActiveAt);
        // A device seen exactly at the cutoff is already stale.
        if (epochMilliseconds(reference) > cutoff) return false;
        removed.push_back(device.deviceId);
        return true;
    });
    return removed;
}

void DeviceRegistry::upsert(RegisteredDevice device, PresenceDate now) {
    // Pruning first frees room before the capacity check. It also means a stale record of this
    // same device is gone, so its push token is not carried over.
    pruneStale(now);
    auto stored = std::find_if(devices.begin(), devices.end(), [&](const RegisteredDevice& d) {
        return d.deviceId == device.deviceId;
    });
    if (stored != devices.end()) {
        // An update without a token keeps the stored one, and hasPushToken never goes back to
        // false here.
        if (!device.pushToken) device.pushToken = stored->pushToken;
        device.hasPushToken =
            device.hasPushToken || stored->hasPushToken || device.pushToken.has_value();
        if (!device.seenAt) device.seenAt = now;
        *stored = std::move(device);
        sortByActivity();
        return;
    }
    if (!device.seenAt) device.seenAt = now;
    if (devices.size() >= kCapacity) {
        // The list is public and may be out of order, so it is sorted before the last entry is
        // dropped. The new device is not compared: it gets in even if it is the least active.
        sortByActivity();
        devices.pop_back();
    }
    devices.push_back(std::move(device));
    sortByActivity();
}

void DeviceRegistry::replaceAll(std::vector<RegisteredDevice> incoming,
                                const std::optional<RegisteredDevice>& localDevice,
                                PresenceDate now) {
    // A server list that repeats an id keeps its first entry.
    std::vector<RegisteredDevice> entries;
    std::unordered_map<std::string, std::size_t> indexById;
    entries.reserve(incoming.size() + 1);
    for (auto& device : incoming) {
        if (indexById.contains(device.deviceId)) continue;
        // The id must be indexed before the move below takes it from the device.
        indexById.emplace(device.deviceId, entries.size());
        entries.push_back(std::move(device));
    }
    if (localDevice) {
        auto found = indexById.find(localDevice->deviceId);
        if (found != indexById.end()) {
            RegisteredDevice& entry = entries[found->second];
            if (localDevice->pushToken) {
                entry.pushToken = localDevice->pushToken;
                entry.hasPushToken = true;
            }
            // Time and score move together, so a score is never paired with another record's time.
            if (epochMilliseconds(entry.lastActiveAt) < epochMilliseconds(localDevice->lastActiveAt)) {
                entry.lastActiveAt = localDevice->lastActiveAt;
                entry.activeScore = localDevice->activeScore;
            }
        } else {
            // Added whole, yet the pruning below can still drop it if it is stale.
            entries.push_back(*localDevice);
        }
    }
    devices = std::move(entries);
    pruneStale(now);
    sortByActivity();
}

}  // namespace nappaw
