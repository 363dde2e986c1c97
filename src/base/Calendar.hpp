#pragma once
// Local calendar fields of epoch times in an injectable time zone: the system zone by
// default, a fixed POSIX zone (for example "CET-1CEST,M3.5.0,M10.5.0/3") in tests.
#include <cstdint>
#include <string>

namespace nappaw {

struct LocalDateTime {
    int year = 1970;
    int month = 1;    // 1...12
    int day = 1;      // 1...31
    int hour = 0;     // 0...23
    int minute = 0;   // 0...59
    int second = 0;   // 0...60
    int weekday = 5;  // 1 = Sunday ... 7 = Saturday
    friend bool operator==(const LocalDateTime&, const LocalDateTime&) = default;
};

class Calendar {
public:
    // The machine's own zone.
    static Calendar system();
    // A POSIX TZ string or a zone name the C library understands.
    static Calendar fixed(std::string tz);

    LocalDateTime local(std::int64_t epochMillis) const;
    int hour(std::int64_t epochMillis) const { return local(epochMillis).hour; }
    int minute(std::int64_t epochMillis) const { return local(epochMillis).minute; }
    int weekday(std::int64_t epochMillis) const { return local(epochMillis).weekday; }

    // Local midnight that starts the day containing epochMillis.
    std::int64_t startOfDay(std::int64_t epochMillis) const;
    // "yyyy-MM-dd" of the local day.
    std::string dayKey(std::int64_t epochMillis) const;
    // Epoch time of a local date and time (normalised like mktime).
    std::int64_t epochMillisOf(const LocalDateTime& local) const;

    const std::string& zone() const { return zone_; }

private:
    explicit Calendar(std::string zone) : zone_(std::move(zone)) {}
    std::string zone_;  // empty: system zone
};

}  // namespace nappaw
