/*
 * Turns environment variables into an AppTestSwitches value when LUMARO_TEST_SWITCHES is 1;
 * otherwise the same two functions compile to "false" and the defaults. The helpers share one
 * rule: a value that is unset or unusable leaves its switch at the default, with no error
 * reported.
 */
#include "app/AppTestSwitches.hpp"

#include <cmath>
#include <cstdlib>
#include <string>
#include <string_view>

#ifndef LUMARO_TEST_SWITCHES
#error "LUMARO_TEST_SWITCHES must be defined to 0 or 1"
#endif

namespace nappaw {

#if LUMARO_TEST_SWITCHES
namespace {

// An empty variable counts as unset, so callers test only for null.
const char* variable(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr && *value != '\0' ? value : nullptr;
}

bool says(const char* name, std::string_view word) {
    const char* value = variable(name);
    return value != nullptr && std::string_view(value) == word;
}

bool isBlank(std::string_view text) { return text.find_first_not_of(" \t\r\n") == std::string_view::npos; }

// A number of seconds in (0, 60]; none for anything else.
std::optional<double> minuteSeconds(const char* name) {
    const char* value = variable(name);
    if (value == nullptr) return std::nullopt;
    char* end = nullptr;
    const double seconds = std::strtod(value, &end);
    // The whole text must be the number: "0.5" gives 0.5, while "30s" stops at the "s" and gives
    // none. strtod also accepts "inf" and "nan", which isfinite turns away.
    if (end == value || *end != '\0' || !std::isfinite(seconds) || seconds <= 0 || seconds > 60) return std::nullopt;
    return seconds;
}

}  // namespace

bool appReadsTestSwitches() { return true; }

AppTestSwitches readAppTestSwitches() {
    AppTestSwitches switches;
    // Blankness is only tested; a URL that passes is stored untrimmed.
    if (const char* url = variable("LUMARO_SERVER_BASE_URL"); url != nullptr && !isBlank(url))
        switches.serverBaseURL = std::string(url);
    if (const char* folder = variable("LUMARO_RESOURCES")) switches.resourceFolder = std::filesystem::path(folder);
    switches.festivalCalendarOff = says("LUMARO_FESTIVAL_CALENDAR", "off");
    switches.typingClimbAlways = says("LUMARO_TYPING_CLIMB", "always");
    switches.desktopPlaysAlways = says("LUMARO_DESKTOP_PLAYS", "always");
    switches.scanTimeWide = says("LUMARO_SCAN_TIME", "wide");
    switches.reminderMinuteSeconds = minuteSeconds("LUMARO_REMINDER_MINUTE_SECONDS");
    return switches;
}
#else
bool appReadsTestSwitches() { return false; }

AppTestSwitches readAppTestSwitches() { return {}; }
#endif

}  // namespace nappaw
