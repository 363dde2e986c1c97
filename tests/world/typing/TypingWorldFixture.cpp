/*
 * Sets up a world whose typing watch runs on fake keys in virtual time and keeps the typing log
 * lines for the tests. buildTyping must come before the helpers that reach into the world. Keys
 * then go one of two ways: typeKeys and typeUntilComeOver press them on the fake input for the
 * monitor to sample, while feedKeys stops the monitor and hands samples to the poll itself.
 */
#include "TypingWorldFixture.hpp"

#include "base/Log.hpp"
#include "characters/CharacterDirector.hpp"
#include "TypingTestManifest.hpp"

namespace nappaw::test {

void TypingWorldTest::SetUp() {
    setLogSink([this](std::string_view category, std::string_view line) {
        if (category == "typing") typingLines.emplace_back(line);
    });
}

// The sink holds this fixture's pointer, so it must be cleared before the fixture goes. The base
// is torn down first, so lines logged meanwhile still have a place to go.
void TypingWorldTest::TearDown() {
    WorldTest::TearDown();
    setLogSink({});
}

// The manifest is set before build so that the world is made with it. The meter and the switches
// are members because the world is given references to them.
void TypingWorldTest::buildTyping() {
    if (withTypingManifest) {
        manifest.typingManifest = typingTestManifest();
    }
    build();
    meter = std::make_unique<MacSystemAudioMeter>(capture, [this] { return loop.uptimeSeconds(); });
    capabilities = std::make_unique<MacDirectCapabilities>(&defaults);
    w().attachAudioReactions(*meter, *capabilities);
    w().typingCompanionFamily().attachTypingInput(input);
    w().typingCompanionFamily().directTypingMonitor().start(0.25);
    loop.runPending();
}

void TypingWorldTest::standOnFloor(PlaygroundActivity::Kind kind) {
    w().setActivity(kind);
    w().setPetPos({300, w().floorY()});
}

// The gap follows each key, the last one included: ten keys at 0.3 s move the clock by 3 s.
void TypingWorldTest::typeKeys(int count, double gap) {
    for (int i = 0; i < count; ++i) {
        input.pressKeys(1);
        loop.advance(gap);
    }
}

// Returns in the middle of a gap, at the first step that finds the pet typing.
bool TypingWorldTest::typeUntilComeOver(int maxKeys) {
    for (int i = 0; i < maxKeys; ++i) {
        input.pressKeys(1);
        for (int step = 0; step < 30; ++step) {
            loop.advance(0.01);
            if (w().activity().value().kind == PlaygroundActivity::Kind::typingCompanion) return true;
        }
    }
    return false;
}

void TypingWorldTest::feedKeys(int count, double gap) {
    w().typingCompanionFamily().directTypingMonitor().stop();
    for (int i = 0; i < count; ++i) {
        loop.advance(gap);
        // fedTick is kept between calls, so a second feedKeys goes on with higher ticks and its
        // keys still count as new.
        feedTypingKey(w(), ++fedTick);
    }
}

int TypingWorldTest::typingLogCount(const std::string& prefix) const {
    int n = 0;
    for (const auto& line : typingLines)
        if (line.rfind(prefix, 0) == 0) ++n;
    return n;
}

bool TypingWorldTest::typingLogged(const std::string& line) const {
    for (const auto& l : typingLines)
        if (l == line) return true;
    return false;
}

void TypingWorldTest::dozeOff() { w().director().setPresence(PelkoPresence::dozing); }

}  // namespace nappaw::test
