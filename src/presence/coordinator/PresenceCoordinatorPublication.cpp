// Applying a change: the local view, the save, the watch step and the message to the
// same-network peers; and the watch message in both directions.
#include <utility>

#include <nlohmann/json.hpp>

#include "base/JsonRead.hpp"
#include "presence/PresenceJson.hpp"
#include "presence/coordinator/PetPresenceCoordinator.hpp"
#include "presence/lan/PresenceLANMessage.hpp"

namespace nappaw {

namespace {

// Empty means the value could not be encoded. makeWatchMessage then leaves out that key and still
// sends the rest.
template <class T>
std::optional<std::string> encodedBytes(const T& value) noexcept {
    auto encoded = encodePresenceValue(value);
    if (!encoded) return std::nullopt;
    try {
        return encoded->dump();
    } catch (...) {
        return std::nullopt;  // text that is not UTF-8
    }
}

// All or nothing: one element that cannot be encoded drops the whole list. An empty list still
// succeeds as "[]", so it differs from a list that was not given.
std::optional<std::string> encodedList(const auto& values) noexcept {
    try {
        nlohmann::json array = nlohmann::json::array();
        for (const auto& value : values) {
            auto encoded = encodePresenceValue(value);
            if (!encoded) return std::nullopt;
            array.push_back(std::move(*encoded));
        }
        return array.dump();
    } catch (...) {
        return std::nullopt;
    }
}

// The pointer refers into the message and is valid only as long as that message is. Null covers
// both a missing key and a value of another type.
const std::string* bytesAt(const WatchMessage& message, std::string_view key) {
    auto it = message.find(key);
    if (it == message.end()) return nullptr;
    const auto* bytes = std::get_if<WatchBytes>(&it->second);
    return bytes ? &bytes->bytes : nullptr;
}

}  // namespace

// These five fields decide what counts as a device change for the watch. A new push token alone,
// for instance, leaves the digest equal, and runWatchStep sees no difference.
WatchDeviceDigest WatchDeviceDigest::of(const RegisteredDevice& device) {
    return WatchDeviceDigest{device.deviceId, device.kind, device.name, device.lastActiveAt, device.activeScore};
}

// ---------------------------------------------------------------- the watch message

WatchMessage PetPresenceCoordinator::makeWatchMessage(std::string_view senderDeviceId,
                                                      const std::optional<PetState>& state,
                                                      const std::optional<std::vector<RegisteredDevice>>& devices,
                                                      const std::vector<PetEvent>& events) {
    // Parts are added independently, so the result may lack some keys or be empty; runWatchStep
    // checks for the empty case before sending.
    WatchMessage message;
    if (!senderDeviceId.empty()) message.emplace(std::string(kWatchSenderKey), std::string(senderDeviceId));
    if (state) {
        if (auto bytes = encodedBytes(*state)) message.emplace(std::string(kWatchStateKey), WatchBytes{*bytes});
    }
    // Presence is what counts here, not content: an empty device list is still sent, while an
    // empty event list is left out below.
    if (devices) {
        if (auto bytes = encodedList(*devices)) message.emplace(std::string(kWatchDevicesKey), WatchBytes{*bytes});
    }
    if (!events.empty()) {
        if (auto bytes = encodedList(events)) message.emplace(std::string(kWatchEventsKey), WatchBytes{*bytes});
    }
    return message;
}

DecodedWatchMessage PetPresenceCoordinator::decodeWatchMessage(const WatchMessage& message) {
    DecodedWatchMessage decoded;
    // A sender stored as something other than text is ignored, and the remaining values are still
    // read.
    if (auto it = message.find(kWatchSenderKey); it != message.end()) {
        if (const auto* text = std::get_if<std::string>(&it->second)) decoded.sender = *text;
    }
    // Each value on its own, so one bad value does not spoil the others.
    if (const auto* bytes = bytesAt(message, kWatchStateKey)) {
        if (auto json = parseJsonBounded(*bytes)) {
            if (auto state = decodePresenceValue<PetState>(*json)) decoded.state = std::move(*state);
        }
    }
    if (const auto* bytes = bytesAt(message, kWatchDevicesKey)) {
        if (auto json = parseJsonBounded(*bytes); json && json->is_array()) {
            std::vector<RegisteredDevice> devices;
            bool ok = true;
            // One unreadable device rejects the list: with three items and a bad second one, the
            // loop stops there and decoded.devices stays unset, so no partial list is handed on.
            for (const auto& item : *json) {
                auto device = decodePresenceValue<RegisteredDevice>(item);
                if (!device) {
                    ok = false;
                    break;
                }
                devices.push_back(std::move(*device));
            }
            if (ok) decoded.devices = std::move(devices);
        }
    }
    if (const auto* bytes = bytesAt(message, kWatchEventsKey)) {
        if (auto json = parseJsonBounded(*bytes)) {
            if (auto list = decodePetEventList(*json)) decoded.events = std::move(list->events);
        }
    }
    return decoded;
}

void PetPresenceCoordinator::handleWatchMessage(const WatchMessage& message) {
    // Decoding happens before the post, and the decoded parts are applied on the run loop. The
    // lambda is mutable because it moves those parts out.
    auto decoded = decodeWatchMessage(message);
    runLoop_.post(guarded([this, decoded = std::move(decoded)]() mutable {
        applyPeerMessage(false, std::move(decoded.sender), std::move(decoded.state), std::move(decoded.devices),
                         std::move(decoded.events), std::nullopt);
    }));
}

// ---------------------------------------------------------------- applying a change

LocalPetView PetPresenceCoordinator::computeLocalView(PresenceDate now) const {
    // The phone is looked up in the registry at the time of the call; with no phone registered the
    // view is computed without a phone id.
    const PetPresence& p = presence_.value();
    const auto phone = PetPresence::resolveDevice(PetDeviceKind::iphone, p.registry.devices);
    return p.state.localView(p.localDevice.deviceId, p.localDevice.kind, p.registry.devices,
                             phone ? std::optional<std::string>(phone->deviceId) : std::nullopt, now);
}

void PetPresenceCoordinator::publishLocalView(PresenceDate now) { localView_.set(computeLocalView(now)); }

void PetPresenceCoordinator::applyPresence(PresenceDate now, bool sendToWatch, bool guaranteed, bool broadcastToLAN,
                                           const std::vector<PetEvent>& events) {
    // The local view and the save come before the sends, so both already reflect the change when a
    // message leaves. guaranteed and events matter only to the sends.
    publishLocalView(now);
    persist(now);
    if (sendToWatch) runWatchStep(now, guaranteed, events);
    if (broadcastToLAN) broadcastToLANPeers(now, events);
}

void PetPresenceCoordinator::broadcastToLANPeers(PresenceDate now, const std::vector<PetEvent>& events) {
    // Without a broadcaster the step does nothing. The message carries the whole state and the
    // given events, but not the device registry.
    if (!lanBroadcaster) return;
    const PetPresence& p = presence_.value();
    PresenceLANMessage message;
    message.senderDeviceId = p.localDevice.deviceId;
    message.state = p.state;
    message.events = events;
    message.sentAt = roundedToWholeMilliseconds(now);
    lanBroadcaster(message);
}

void PetPresenceCoordinator::runWatchStep(PresenceDate, bool guaranteed, const std::vector<PetEvent>& events) {
    // Without a watch sender nothing is recorded in lastWatchSent_, so the first step after one is
    // set compares against no earlier send made in between.
    if (!watchSender_) return;
    const PetPresence& p = presence_.value();
    std::vector<WatchDeviceDigest> digests;
    digests.reserve(p.registry.devices.size());
    for (const auto& device : p.registry.devices) digests.push_back(WatchDeviceDigest::of(device));

    const bool sameAsSent = lastWatchSent_ && lastWatchSent_->state == p.state && lastWatchSent_->devices == digests;
    // Events force a send. Without them, a repeat of the same state and digests is skipped unless
    // a guarantee is now asked for and the last send had none: plain then plain sends once, plain
    // then guaranteed sends twice.
    if (events.empty() && sameAsSent && (!guaranteed || lastWatchSent_->guaranteed)) return;

    WatchMessage message = makeWatchMessage(p.localDevice.deviceId, p.state, p.registry.devices, events);
    // Returning before lastWatchSent_ is updated keeps an unsent state from being taken for a sent
    // one.
    if (message.empty()) return;

    // A guarantee once asked for a state is never lowered by a later plain send of it.
    const bool remembered =
        guaranteed || (lastWatchSent_ && lastWatchSent_->state == p.state && lastWatchSent_->guaranteed);
    // If state A went out guaranteed and is then sent plainly with an event, the record stays
    // guaranteed, so a later guaranteed request for A without events is skipped. The call below
    // still passes the guarantee asked for this time.
    lastWatchSent_ = WatchSentSnapshot{p.state, std::move(digests), remembered};
    watchSender_(message, guaranteed);
}

}  // namespace nappaw
