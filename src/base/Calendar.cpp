#include "base/Calendar.hpp"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <mutex>
#include <optional>

namespace nappaw {

namespace {

// localtime_r and mktime read the process-wide TZ; a fixed zone swaps it in for the
// duration of one conversion under this lock.
std::mutex& zoneMutex() {
    static std::mutex m;
    return m;
}

class ZoneScope {
public:
    explicit ZoneScope(const std::string& zone) : lock_(zoneMutex()), active_(!zone.empty()) {
        if (!active_) return;
        if (const char* old = std::getenv("TZ")) saved_ = std::string(old);
        ::setenv("TZ", zone.c_str(), 1);
        ::tzset();
    }
    ~ZoneScope() {
        if (!active_) return;
        if (saved_) ::setenv("TZ", saved_->c_str(), 1);
        else ::unsetenv("TZ");
        ::tzset();
    }

private:
    std::lock_guard<std::mutex> lock_;
    bool active_;
    std::optional<std::string> saved_;
};

std::int64_t floorDiv(std::int64_t a, std::int64_t b) {
    std::int64_t q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
    return q;
}

}  // namespace

Calendar Calendar::system() { return Calendar(std::string()); }
Calendar Calendar::fixed(std::string tz) { return Calendar(std::move(tz)); }

LocalDateTime Calendar::local(std::int64_t epochMillis) const {
    const std::time_t secs = static_cast<std::time_t>(floorDiv(epochMillis, 1000));
    std::tm tm{};
    {
        ZoneScope scope(zone_);
        ::localtime_r(&secs, &tm);
    }
    LocalDateTime out;
    out.year = tm.tm_year + 1900;
    out.month = tm.tm_mon + 1;
    out.day = tm.tm_mday;
    out.hour = tm.tm_hour;
    out.minute = tm.tm_min;
    out.second = tm.tm_sec;
    out.weekday = tm.tm_wday + 1;
    return out;
}

std::int64_t Calendar::epochMillisOf(const LocalDateTime& l) const {
    std::tm tm{};
    tm.tm_year = l.year - 1900;
    tm.tm_mon = l.month - 1;
    tm.tm_mday = l.day;
    tm.tm_hour = l.hour;
    tm.tm_min = l.minute;
    tm.tm_sec = l.second;
    tm.tm_isdst = -1;
    std::time_t t;
    {
        ZoneScope scope(zone_);
        t = ::mktime(&tm);
    }
    return static_cast<std::int64_t>(t) * 1000;
}

std::int64_t Calendar::startOfDay(std::int64_t epochMillis) const {
    LocalDateTime l = local(epochMillis);
    l.hour = 0;
    l.minute = 0;
    l.second = 0;
    // Where local midnight does not exist (a zone that springs forward at 00:00) the day
    // starts at the first valid time, which mktime gives; never report a start after now.
    return std::min(epochMillisOf(l), epochMillis);
}

std::string Calendar::dayKey(std::int64_t epochMillis) const {
    const LocalDateTime l = local(epochMillis);
    char buf[16];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", l.year, l.month, l.day);
    return buf;
}

}  // namespace nappaw
