#pragma once
// A world that hears through a fake sound server: the real meter and switches over the fake
// capture, peaks handed over by the test between the polls of virtual time.
#include "desktopplay/MacDirectCapabilities.hpp"
#include "desktopplay/MacSystemAudioMeter.hpp"
#include "platform/fake/FakeSystemAudioCapture.hpp"
#include "world/WorldFixture.hpp"
#include "world/reactions/Reactions.hpp"

namespace nappaw::test {

// What a table row may change before or while the world listens.
struct AudioWorldKnobs {
    PlaygroundWorld& world;
    ManualRunLoop& loop;
    HerePresence& presence;
    FakeSystemIdle& systemIdle;
    MacIdleMonitor& idleMonitor;
    FakeReduceMotionSetting& reduceMotion;
    FakeSystemAudioCapture& capture;
    MacDirectCapabilities& capabilities;
};

class AudioWorldTest : public WorldTest {
protected:
    AudioWorldKnobs knobs() {
        return {*world, loop, presence, systemIdle, *idleMonitor, reduceMotion, capture, capabilities};
    }
    // Builds the world and attaches the meter and the switches (the switch still off).
    void buildAudio(PlaygroundWorldMode mode = PlaygroundWorldMode::normal) {
        build(mode);
        w().attachAudioReactions(meter, capabilities);
    }
    // The switch on and the world started: the poll runs when nothing else stops it.
    void startListening() {
        capabilities.setAudioReactEnabled(true);
        w().start();
    }
    // One peak heard now, then the next poll.
    void hear(double peak) {
        capture.deliver(peak);
        loop.advance(0.1);
    }
    // `peak` heard before every poll for `seconds`.
    void hearFor(double peak, double seconds) {
        for (double t = 0; t < seconds - 1e-9; t += 0.1) hear(peak);
    }
    bool listening() {
        return w().reactionsFamily().isAudioPollRunning() && meter.isRunning() && capture.isCapturing();
    }
    bool silent() {
        return !w().reactionsFamily().isAudioPollRunning() && !meter.isRunning() && !capture.isCapturing();
    }

    FakeSystemAudioCapture capture;
    // The fake delivers on the test's thread, so the virtual clock may stamp the peaks.
    MacSystemAudioMeter meter{capture, [this] { return loop.uptimeSeconds(); }};
    MacDirectCapabilities capabilities{&defaults};
};

}  // namespace nappaw::test
