#pragma once
// The two day records only this computer writes, each holding one day: the clock hours in
// which it counted a stand, and the water-equivalent of the drinks logged here by event id.
// They are read back from the app-group defaults, so their reading is strict: a record
// missing a key, of another shape or with an hour outside the day reads as absent.
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>

#include <nlohmann/json_fwd.hpp>

namespace nappaw {

struct StandHoursRecord {
    std::string day;
    std::set<int> hours;  // 0...23

    static std::optional<StandHoursRecord> decode(const nlohmann::json& stored);
    // {"day", "hours"} with the hours ascending.
    nlohmann::json toJson() const;
    friend bool operator==(const StandHoursRecord&, const StandHoursRecord&) = default;
};

struct LocalDrinkMLRecord {
    std::string day;
    std::map<std::string, std::int64_t> mlByEventID;  // lower-case event id → ml

    static std::optional<LocalDrinkMLRecord> decode(const nlohmann::json& stored);
    // {"day", "mlByEventID"}.
    nlohmann::json toJson() const;
    friend bool operator==(const LocalDrinkMLRecord&, const LocalDrinkMLRecord&) = default;
};

}  // namespace nappaw
