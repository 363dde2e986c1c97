#pragma once
// The switches the end-to-end scenarios set in the app's environment: where the server is,
// where the resources are, and the chances they make certain. Only the app's test build
// (lumaro-testing, compiled with LUMARO_TEST_SWITCHES=1) reads them; the app users run is
// compiled without the reads, so its environment cannot point its signed requests at
// another host or change what it loads.
#include <filesystem>
#include <optional>
#include <string>

namespace nappaw {

struct AppTestSwitches {
    // LUMARO_SERVER_BASE_URL, when set and not blank: the server in place of the build's.
    std::optional<std::string> serverBaseURL;
    // LUMARO_RESOURCES, when set: the resource folder in place of the one beside the binary.
    std::optional<std::filesystem::path> resourceFolder;
    // LUMARO_FESTIVAL_CALENDAR=off: no festival season from the date.
    bool festivalCalendarOff = false;
    // LUMARO_TYPING_CLIMB=always: every come-over of the typing companion climbs when it can.
    bool typingClimbAlways = false;
    // LUMARO_DESKTOP_PLAYS=always: the idle shift's desktop plays and window leaving certain.
    bool desktopPlaysAlways = false;
    // LUMARO_SCAN_TIME=wide: the desktop scanner's walks get seconds, not the product's
    // fractions of one, so a scenario on a loaded machine sees another program's whole
    // window and not whatever part of it the walk read in time.
    bool scanTimeWide = false;
    // LUMARO_REMINDER_MINUTE_SECONDS, a number of seconds above 0 and at most 60: how long a
    // minute of the reminder settings lasts, so a scenario sees reminders within seconds.
    std::optional<double> reminderMinuteSeconds;

    friend bool operator==(const AppTestSwitches&, const AppTestSwitches&) = default;
};

// Whether this build of the app reads the switches at all.
bool appReadsTestSwitches();

// The switches as the environment sets them; the defaults above in a build that reads none.
AppTestSwitches readAppTestSwitches();

}  // namespace nappaw
