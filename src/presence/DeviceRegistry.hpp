#pragma once
// The account's devices and the upkeep that keeps their list ordered, bounded and fresh.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "presence/PresenceDate.hpp"
#include "presence/PresenceEnums.hpp"

namespace nappaw {

struct RegisteredDevice {
    std::string deviceId;
    PetDeviceKind kind = PetDeviceKind::mac;
    std::string name;
    std::optional<std::string> pushToken;
    bool hasPushToken = false;
    PresenceDate lastActiveAt;
    std::int64_t activeScore = 0;
    std::optional<PresenceDate> seenAt;

    const std::string& id() const { return deviceId; }

    // The score fades linearly to nothing over 600 s without activity.
    std::int64_t effectiveActiveScore(PresenceDate now) const;

    friend bool operator==(const RegisteredDevice&, const RegisteredDevice&) = default;
};

struct DeviceRegistry {
    // An insert into a full list drops the least recently active device first.
    static constexpr std::size_t kCapacity = 10;
    // Devices not seen for 30 days are dropped at the next upkeep.
    static constexpr double kStaleAfterSeconds = 2'592'000;
    static constexpr std::int64_t kMaxActiveScore = 1000;

    std::vector<RegisteredDevice> devices;

    // Most recently active first; equal times by device id ascending. Stable.
    void sortByActivity();
    // Removes stale devices and returns their ids in the order they stood.
    std::vector<std::string> pruneStale(PresenceDate now);
    void upsert(RegisteredDevice device, PresenceDate now);
    // Takes the server's list, keeping what only this device knows of its own record.
    void replaceAll(std::vector<RegisteredDevice> incoming,
                    const std::optional<RegisteredDevice>& localDevice, PresenceDate now);

    friend bool operator==(const DeviceRegistry&, const DeviceRegistry&) = default;
};

}  // namespace nappaw
