#pragma once
// The widgets' own record beside the day record: the pet's name, skin and place as last
// said, the poster frame asked for by the last event, the reminder chase, the cup counts
// and the day windows. Kept in the app-group suite under "pelko.widget.v2"; the widgets
// read it from their own process and never write it.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

#include "wellness/ReferenceDate.hpp"

namespace nappaw {

class Defaults;
struct PresenceWidgetSnapshot;

// The kind of device a snapshot is computed for; this app always computes for `mac`.
enum class WidgetHost { watch, iphone, mac };
// Where the widget says the pet is.
enum class WidgetPetPlace { iphone, watch, mac, visiting };
// The still frame the widget draws the pet in.
enum class WidgetPosterFrame { loaf, slowblink, yawn, airplane, backturned, curlSleep };

inline constexpr std::array<WidgetHost, 3> kAllWidgetHosts{WidgetHost::watch, WidgetHost::iphone,
                                                           WidgetHost::mac};
inline constexpr std::array<WidgetPetPlace, 4> kAllWidgetPetPlaces{
    WidgetPetPlace::iphone, WidgetPetPlace::watch, WidgetPetPlace::mac, WidgetPetPlace::visiting};
inline constexpr std::array<WidgetPosterFrame, 6> kAllWidgetPosterFrames{
    WidgetPosterFrame::loaf,     WidgetPosterFrame::slowblink,  WidgetPosterFrame::yawn,
    WidgetPosterFrame::airplane, WidgetPosterFrame::backturned, WidgetPosterFrame::curlSleep};

// Raw strings (the case names) and their parsing; nullopt for any other text.
std::string_view rawName(WidgetHost host);
std::string_view rawName(WidgetPetPlace place);
std::string_view rawName(WidgetPosterFrame frame);
std::optional<WidgetHost> widgetHostNamed(std::string_view raw);
std::optional<WidgetPetPlace> widgetPetPlaceNamed(std::string_view raw);
std::optional<WidgetPosterFrame> widgetPosterFrameNamed(std::string_view raw);

// The place that belongs to a host: each host has its own.
WidgetPetPlace ownPlace(WidgetHost host);

// The still frame for a pose or clip name (any mix of capitals); none for names outside
// the table. No name gives `loaf`, the plain frame the snapshot falls back to.
std::optional<WidgetPosterFrame> widgetPosterFrameForPose(std::string_view pose);

// The place a presence widget record shows.
WidgetPetPlace widgetPetPlaceOf(const PresenceWidgetSnapshot& presence);

struct WidgetSupplementalState {
    static constexpr std::string_view kDefaultsKey = "pelko.widget.v2";

    std::string petName = "77";
    std::string skinID = "builtin.77art";
    std::optional<WidgetPetPlace> petPlace;
    std::optional<bool> isPetHere;                     // absent: derived from the place
    std::optional<std::int64_t> petPlaceUpdatedAt;     // epoch ms
    std::optional<WidgetPosterFrame> posterFrame;
    std::optional<std::int64_t> posterFrameSetAt;      // epoch ms
    std::optional<std::string> posterFrameKind;        // "stand", "drink", "stretch"
    std::int64_t chaseLevel = 0;                       // 0: no chase
    std::optional<std::string> activeReminderKind;     // "stand", "sedentary", "drink"
    std::optional<std::int64_t> chaseSetAt;            // epoch ms
    std::optional<std::int64_t> drinkCups;             // absent until the first update
    std::int64_t drinkGoalCups = 8;
    std::int64_t cupSizeML = 250;
    std::int64_t activeStartMinute = 480;
    std::int64_t activeEndMinute = 1320;
    std::int64_t sleepStartMinute = 1320;
    std::int64_t sleepEndMinute = 480;
    std::int64_t updatedAt = kDistantPastEpochMillis;  // epoch ms; distant past: never saved

    friend bool operator==(const WidgetSupplementalState&, const WidgetSupplementalState&) = default;

    bool wasEverSaved() const { return updatedAt != kDistantPastEpochMillis; }

    // Every key may be absent or null and then takes its default. A present key of the
    // wrong type, or a name that is not one of an enumeration's cases, makes the whole
    // value unreadable: nullopt.
    static std::optional<WidgetSupplementalState> decode(const nlohmann::json& json);
    // Every non-optional key; optional keys only when they hold a value.
    nlohmann::json toJson() const;

    // The stored record, or the default record when nothing readable is stored.
    static WidgetSupplementalState load(const Defaults& from);
    // Stores a copy stamped with nowMillis as its `updatedAt`.
    void save(Defaults& to, std::int64_t nowMillis) const;
};

}  // namespace nappaw
