#pragma once
// The day record the widgets show: today's stands, stretch sets, water and goals, the
// next reminder and the time of the last write, kept in the app-group suite under
// "pelko.today.v1". The widget updaters are its only writers; each replaces it whole.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

#include "base/Calendar.hpp"
#include "wellness/ReferenceDate.hpp"

namespace nappaw {

class Defaults;

struct TodayState {
    static constexpr std::string_view kDefaultsKey = "pelko.today.v1";

    std::string mood = "normal";
    std::int64_t standDone = 0;
    std::int64_t standGoal = 12;
    std::int64_t stretchSets = 0;
    std::int64_t waterML = 0;
    std::int64_t waterGoalML = 1800;
    std::optional<std::int64_t> nextReminderAt;        // epoch ms
    std::int64_t updatedAt = kDistantPastEpochMillis;  // epoch ms; names the counters' day

    friend bool operator==(const TodayState&, const TodayState&) = default;

    // The stored record. Nothing stored, or a value that is not an object, gives the
    // default record; a key that is missing or of the wrong type takes its default while
    // the readable keys keep their stored values. No range checks: readers clamp.
    static TodayState load(const Defaults& from);
    // The same reading over one stored JSON value.
    static TodayState decode(const nlohmann::json& stored);
    // The JSON object; "nextReminderAt" is left out while absent.
    nlohmann::json toJson() const;
    // Replaces the stored record whole. Writes nothing when the record cannot be encoded.
    void save(Defaults& to) const;

    bool wasEverWritten() const { return updatedAt != kDistantPastEpochMillis; }
};

// Whether stored counters belong to the day of now: false when the last update is the
// distant past (never written), else whether it falls on now's calendar day.
bool todayCountersApply(std::int64_t lastUpdateMillis, std::int64_t nowMillis, const Calendar& calendar);

// The day's water goal written with the record: cups (at least 1) × cup size (at least
// 50 ml), stopping at the 64-bit limit.
std::int64_t waterGoalMLForCups(std::int64_t cups, std::int64_t cupSizeML);

}  // namespace nappaw
