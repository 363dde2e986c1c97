/*
 * Condenses the presence state into one record for the widgets and keeps it under a single
 * defaults key. Publishing loads the previous record, builds and saves the new one, then reports a
 * change of place through the callback. Records that cannot be decoded or encoded are passed over
 * without an error.
 */
#include "presence/PresenceWidgetSnapshot.hpp"

#include <nlohmann/json.hpp>

#include "base/Defaults.hpp"
#include "presence/PetPresence.hpp"
#include "presence/PresenceJson.hpp"
#include "presence/PresenceTexts.hpp"

namespace nappaw {

PresenceWidgetSnapshot PetPresence::widgetSnapshot(PresenceDate now, const Calendar& calendar,
                                                   PresenceTextLanguage language) const {
    using View = LocalPetView;
    const LocalPetView view = viewFromHere(now);

    PresenceWidgetSnapshot snapshot;
    snapshot.isHere = view.is<View::Here>();
    snapshot.placeMarkLabel = view.placeMarkLabel(localDevice.kind);
    // With following off, the widget shows this device's own place even if the shared state says
    // otherwise: on a mac, a state location of watch gives mac. A visit is still shown.
    if (state.followYouEnabled || state.location == PetLocation::visiting) {
        snapshot.location = state.location;
    } else {
        snapshot.location = placeOf(localDevice.kind);
    }
    snapshot.activeSkinId = state.activeSkinId;
    if (!snapshot.isHere && state.note) {
        // Stays empty for views that name no destination device, and the note then describes the
        // place alone.
        std::optional<std::string> destinationId;
        if (const auto* leaving = view.as<View::Leaving>()) destinationId = leaving->toDeviceId;
        if (const auto* window = view.as<View::Window>()) destinationId = window->holderDeviceId;
        if (const auto* transit = view.as<View::InTransitElsewhere>()) destinationId = transit->toDeviceId;
        std::optional<std::string> destinationName;
        if (destinationId) destinationName = presenceDestinationName(*destinationId, registry.devices);
        snapshot.awayNoteText = presenceAwayNoteText(*state.note, calendar, destinationName, language);
    }
    snapshot.mood = derivePetMood(now, calendar, eventLog.events);
    snapshot.version = state.version;
    snapshot.updatedAt = now;
    return snapshot;
}

// A missing record and an unreadable one both give nullopt, so publishing treats either as having
// no previous snapshot.
std::optional<PresenceWidgetSnapshot> PresenceWidgetSnapshot::load(const Defaults& defaults) {
    const auto stored = defaults.record(kDefaultsKey);
    if (!stored) return std::nullopt;
    auto snapshot = decodePresenceValue<PresenceWidgetSnapshot>(*stored);
    if (!snapshot) return std::nullopt;
    return *snapshot;
}

void PresenceWidgetSnapshot::save(Defaults& defaults, const PresenceWidgetSnapshot& snapshot) {
    auto json = encodePresenceValue(snapshot);
    // On an encoding failure the stored record is left as it was.
    if (!json) return;
    defaults.setRecord(kDefaultsKey, *json);
}

void publishPresenceWidgetSnapshot(Defaults& widgetDefaults, const PetPresence& presence,
                                   PresenceDate now, const Calendar& calendar,
                                   PresenceTextLanguage language,
                                   const std::function<void()>& onWidgetPresenceChanged) {
    // Must be read before the save below, or the comparison would see the new record.
    const auto previous = PresenceWidgetSnapshot::load(widgetDefaults);
    const auto snapshot = presence.widgetSnapshot(now, calendar, language);
    PresenceWidgetSnapshot::save(widgetDefaults, snapshot);
    // The first publish does not notify, nor does a change in just mood, skin or note, though
    // these are saved.
    const bool placeChanged = previous && (previous->isHere != snapshot.isHere ||
                                           previous->placeMarkLabel != snapshot.placeMarkLabel);
    if (placeChanged && onWidgetPresenceChanged) onWidgetPresenceChanged();
}

}  // namespace nappaw
