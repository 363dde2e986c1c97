#pragma once
// A world with the typing clips' manifest, the desktop-play switches and the fake input
// source attached, its monitor sampling on its own timer in virtual time. Typing log lines
// are captured.
#include <memory>
#include <string>
#include <vector>

#include "../WorldFixture.hpp"
#include "desktopplay/MacDirectCapabilities.hpp"
#include "desktopplay/MacSystemAudioMeter.hpp"
#include "platform/fake/FakeInputActivitySource.hpp"
#include "platform/fake/FakeSystemAudioCapture.hpp"
#include "world/typing/TypingCompanion.hpp"

namespace nappaw::test {

class TypingWorldTest : public WorldTest {
protected:
    void SetUp() override;
    void TearDown() override;
    // The typing manifest (k1 keys, k5 mouse, their segments) unless withTypingManifest is
    // false; the world built, the switches and the input attached and the monitor started.
    void buildTyping();
    // Puts the pet on the floor line in an activity the companion may interrupt.
    void standOnFloor(PlaygroundActivity::Kind kind = PlaygroundActivity::Kind::waitingForLift);
    // `count` keys, `gap` seconds apart (the monitor samples in between).
    void typeKeys(int count, double gap = 0.3);
    // Keys 0.3 s apart until the pet comes over (false when it does not within maxKeys),
    // watched in 10 ms steps so the test sees the stage as the come-over leaves it.
    bool typeUntilComeOver(int maxKeys = 20);
    // Samples handed to the poll directly, each `gap` after the previous and with a new key
    // (the monitor stopped first): the poll's gates without the hub's monitor switching.
    void feedKeys(int count, double gap = 0.3);
    std::uint32_t fedTick = 0;
    // Typing log lines that start with the prefix.
    int typingLogCount(const std::string& prefix) const;
    bool typingLogged(const std::string& line) const;
    void dozeOff();

    bool withTypingManifest = true;
    FakeInputActivitySource input{loop};
    FakeSystemAudioCapture capture;
    std::unique_ptr<MacSystemAudioMeter> meter;
    std::unique_ptr<MacDirectCapabilities> capabilities;
    std::vector<std::string> typingLines;
};

}  // namespace nappaw::test
