#pragma once
// The typing clips' manifest the world tests use: the keys clip k1, the paws k2, the switch
// between keys and mouse k4 and the mouse clip k5 with their segments; and one poll of the
// typing watch with a new key, handed to the world directly.
#include <string>

#include "clips/Diz77TypingManifest.hpp"
#include "world/PlaygroundWorld.hpp"
#include "world/typing/TypingCompanion.hpp"

namespace nappaw::test {

inline Diz77TypingManifest typingTestManifest() {
    const auto clip = [](const std::string& id) {
        Diz77ClipInfo info;
        info.id = id;
        info.frames = 60;
        info.fps = 30;
        return info;
    };
    Diz77TypingManifest typing;
    for (const char* id : {"k1", "k2", "k3", "k4", "k5"}) typing.clipsByID[id] = clip(id);
    typing.segmentsByClipID["k1"]["restKeys"] = {0, 10, false, 0, 10};
    typing.segmentsByClipID["k1"]["strikeRight"] = {10, 20, false, 10, 20};
    typing.segmentsByClipID["k1"]["strikeLeft"] = {20, 30, false, 20, 30};
    typing.segmentsByClipID["k2"]["pawsOn"] = {0, 12, false, 0, 12};
    typing.segmentsByClipID["k2"]["retract"] = {12, 24, false, 12, 24};
    typing.segmentsByClipID["k4"]["toMouse"] = {0, 10, false, 0, 10};
    typing.segmentsByClipID["k4"]["toKeys"] = {10, 20, false, 10, 20};
    typing.segmentsByClipID["k5"]["scrub"] = {0, 40, false, 0, 40};
    typing.scrubCenterByClipID["k5"] = 20;
    return typing;
}

// A sample with key tick `tick` (the mouse count unchanged) given to the world's poll.
inline void feedTypingKey(PlaygroundWorld& world, std::uint32_t tick) {
    MacTypingInputSnapshot sample;
    sample.lastKeyInputTick = tick;
    sample.mouseEventCount = world.typingCompanionFamily().directTypingMonitor().mouseEventCount();
    world.typingCompanionFamily().typingWakeRoll(sample);
}

}  // namespace nappaw::test
