/*
 * Finds the phone's latest activity in a device list and builds the event payload for a friend's
 * note; neither function keeps state.
 */
#include "presence/FriendsInboxPresence.hpp"

#include "server/FriendsSeenMessages.hpp"

namespace nappaw {

std::optional<PresenceDate> latestDeviceActivityDate(const std::vector<RegisteredDevice>& devices) {
    std::optional<PresenceDate> best;
    for (const auto& device : devices) {
        if (device.kind != PetDeviceKind::iphone) continue;
        const PresenceDate at = device.seenAt.value_or(device.lastActiveAt);
        if (!best || at.secondsSince1970 > best->secondsSince1970) best = at;
    }
    return best;
}

PetEventPayload leftoverNotePayload(std::string_view friendID, std::string_view friendName,
                                    std::string_view text) {
    // The payload takes its name and note from this result, not from the arguments directly; only
    // the id is copied as given.
    LeftoverNote note = leftoverNote(friendName, text);
    PetEventPayload payload;
    payload.friendId = std::string(friendID);
    payload.friendName = std::move(note.friendName);
    payload.note = std::move(note.note);
    return payload;
}

}  // namespace nappaw
