#pragma once
// Feeds the typing companion samples in virtual time: a key bumps the tick, the cursor and
// buttons are set by the test, and a keys-mode session is one call away.
#include <gtest/gtest.h>

#include <cstdint>

#include "typing/MacTypingCompanion.hpp"

namespace nappaw::typingtest {

struct TypingDriver {
    explicit TypingDriver(const MacTypingParams& params = MacTypingParams::defaults()) : c(params) {}

    MacTypingCompanion c;
    std::uint32_t tick = 0;
    double x = 500;
    double y = 500;
    bool left = false;
    bool right = false;
    std::int64_t mouseEvents = 0;
    bool allow = true;

    MacTypingEventList sample(double t) {
        const std::int64_t events = mouseEvents;
        mouseEvents = 0;
        return c.step(tick, left, right, events, allow, t, x, y);
    }
    MacTypingEventList key(double t) {
        ++tick;
        return sample(t);
    }
    // Moves the cursor by (dx, dy) and samples, with one mouse event.
    MacTypingEventList move(double t, double dx, double dy = 0) {
        x += dx;
        y += dy;
        mouseEvents = 1;
        return sample(t);
    }

    // First sample at 0, six keys 0.3 s apart from 1.0 (comeOver at 2.5), arrival at 2.5 and
    // paws on at 2.75: a keys-mode session whose last input was at 2.5. Returns 2.75.
    double toKeysSession() {
        sample(0);
        MacTypingEventList events;
        for (int i = 0; i < 6; ++i) events = key(1.0 + 0.3 * i);
        EXPECT_EQ(events, (MacTypingEventList{MacTypingEvent::comeOver}));
        c.arrive(2.5);
        EXPECT_EQ(sample(2.75), (MacTypingEventList{MacTypingEvent::pawsOn}));
        EXPECT_EQ(c.phase(), MacTypingPhase::keys);
        return 2.75;
    }

    // From a keys session: 10 pt mouse moves every 0.1 s until the switch to the mouse (at
    // least 0.6 s in keys mode and a 0.45 s run); the switch is completed at once. Returns the
    // time of the last sample.
    double toMouseSession(double t) {
        for (int i = 1; i <= 10; ++i) {
            t += 0.1;
            if (move(t, 10).contains(MacTypingEvent::toMouse)) break;
        }
        EXPECT_EQ(c.state(), MacTypingCompanion::InternalState::switching);
        c.completeModeSwitch();
        EXPECT_EQ(c.phase(), MacTypingPhase::mouse);
        return t;
    }
};

}  // namespace nappaw::typingtest
