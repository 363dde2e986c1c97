/*
 * Assembles the monitor, view state and page over the fixture's fakes, and moves the clock and
 * settings they read.
 */
#include "DenTodayFixture.hpp"

namespace nappaw::test {

void DenTodayTest::build() {
    // The page is given references to the state and the monitor, so it is destroyed before them.
    page.reset();
    state.reset();
    idle.reset();
    idle = std::make_unique<MacIdleMonitor>(MacIdleMonitor::Services{loop, systemIdle, nullptr, &suites, calendar});
    state = std::make_unique<MacDenViewState>(MacDenViewState::Inputs{suites, loop.epochMillis()});
    page = std::make_unique<DenTodayPage>(DenTodayPage::Services{loop, *state, suites, *idle, fish, actions,
                                                                 &awaitingArrival, &reduceMotion,
                                                                 &presenceWillChange});
}

void DenTodayTest::setLocalTime(int hour, int minute) {
    LocalDateTime local;
    local.year = 2026;
    local.month = 3;
    local.day = 10;
    local.hour = hour;
    local.minute = minute;
    loop.setEpochMillis(calendar.epochMillisOf(local));
}

void DenTodayTest::sitFor(double minutes) {
    systemIdle.idle = 0.0;
    if (!idle->isRunning()) idle->start();
    // The extra half second carries the clock past the minute mark: one minute advances 60.5 s.
    loop.advance(minutes * 60.0 + 0.5);
}

void DenTodayTest::saveSettings(const std::function<void(ReminderSettings&)>& edit) {
    ReminderSettings::change(suites, loop.epochMillis(), edit);
}

}  // namespace nappaw::test
