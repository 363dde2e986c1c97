/*
 * Sets up a world for typing tests and feeds it keys in virtual time. Keys go in by two paths:
 * through the attached input, where the running monitor picks them up as the loop advances, or as
 * finished samples handed straight to the wake roll. Log lines of the typing category are
 * collected on the way, so tests can check decisions by what was logged. The world must be built,
 * as buildTyping() does, before the helpers that reach it through w().
 */
#include "TypingWorldFixture.hpp"

#include "base/Log.hpp"
#include "characters/CharacterDirector.hpp"
#include "clips/Diz77TypingManifest.hpp"

namespace nappaw::test {

namespace {

Diz77ClipInfo typingClip(const std::string& id) {
    Diz77ClipInfo clip;
    clip.id = id;
    clip.frames = 60;
    clip.fps = 30;
    return clip;
}

}  // namespace

void TypingWorldTest::SetUp() {
    setLogSink([this](std::string_view category, std::string_view line) {
        if (category == "typing") typingLines.emplace_back(line);
    });
}

void TypingWorldTest::TearDown() {
    // The base goes first while the sink still works, so lines logged during its teardown have
    // somewhere to go. The sink holds this fixture's pointer and must be replaced before the
    // fixture is gone.
    WorldTest::TearDown();
    setLogSink({});
}

void TypingWorldTest::buildTyping() {
    if (withTypingManifest) {
        Diz77TypingManifest typing;
        for (const char* id : {"k1", "k2", "k3", "k4", "k5"}) typing.clipsByID[id] = typingClip(id);
        // The segments of a clip adjoin and stay inside its 60 frames: here 0 to 10, 10 to 20 and
        // 20 to 30.
        typing.segmentsByClipID["k1"]["restKeys"] = {0, 10, false, 0, 10};
        typing.segmentsByClipID["k1"]["strikeRight"] = {10, 20, false, 10, 20};
        typing.segmentsByClipID["k1"]["strikeLeft"] = {20, 30, false, 20, 30};
        typing.segmentsByClipID["k2"]["pawsOn"] = {0, 12, false, 0, 12};
        typing.segmentsByClipID["k2"]["retract"] = {12, 24, false, 12, 24};
        typing.segmentsByClipID["k4"]["toMouse"] = {0, 10, false, 0, 10};
        typing.segmentsByClipID["k4"]["toKeys"] = {10, 20, false, 10, 20};
        typing.segmentsByClipID["k5"]["scrub"] = {0, 40, false, 0, 40};
        typing.scrubCenterByClipID["k5"] = 20;
        // Has to be in place before build(); without withTypingManifest the world is built lacking
        // these clips.
        manifest.typingManifest = typing;
    }
    build();
    // The meter reads the loop's clock, so its time moves with loop.advance() and not with the
    // real one.
    meter = std::make_unique<MacSystemAudioMeter>(capture, [this] { return loop.uptimeSeconds(); });
    capabilities = std::make_unique<MacDirectCapabilities>(&defaults);
    w().attachAudioReactions(*meter, *capabilities);
    w().attachTypingInput(input);
    w().directTypingMonitor().start(0.25);
    loop.runPending();
}

void TypingWorldTest::standOnFloor(PlaygroundActivity::Kind kind) {
    w().setActivity(kind);
    w().setPetPos({300, w().floorY()});
}

void TypingWorldTest::typeKeys(int count, double gap) {
    for (int i = 0; i < count; ++i) {
        input.pressKeys(1);
        loop.advance(gap);
    }
}

// Gives every key up to 30 steps of 0.01 s, about 0.3 s, and looks after each step. It so returns
// within a hundredth of a second of the change, before the activity has run on.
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
    // The monitor would otherwise deliver its own samples between these. It stays stopped
    // afterwards.
    w().directTypingMonitor().stop();
    for (int i = 0; i < count; ++i) {
        loop.advance(gap);
        MacTypingInputSnapshot sample;
        // The tick lives in the fixture and keeps rising over several calls, so that no sample
        // repeats an old key.
        sample.lastKeyInputTick = ++fedTick;
        // Carries the monitor's present count, so the sample shows no mouse activity beside the
        // key.
        sample.mouseEventCount = w().directTypingMonitor().mouseEventCount();
        w().typingWakeRoll(sample);
    }
}

// Searching backwards from position 0 can match only at the start of a line, so a prefix in the
// middle does not count. typingLogged() wants the whole line.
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
