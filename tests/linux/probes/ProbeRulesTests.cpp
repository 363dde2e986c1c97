// The probes' rules on plain readings: merging sleep and lock causes into the monitor's
// events, RandR mirroring, display power and the window readings.
#include <gtest/gtest.h>

#include <vector>

#include "linux/X11ScreenProbes.hpp"

namespace nappaw {
namespace {

using E = ScreenSessionEvent;
using S = X11ScreenProbes::SessionSignals;

// One change of the signals and the events it must produce, in order. An empty list means the
// change must stay silent.
struct EventCase {
    const char* name;
    S before;
    S after;
    std::vector<E> events;
};

// Sleeping and displaysOff form one asleep flag, locked and inactive one locked flag, and an event
// comes out only when a merged flag flips. The cause picks the lock event's name, and locked wins
// over inactive when both change at once. Pairs need not match: locked plus inactive, then
// inactive alone, then neither gives nothing and then sessionBecameActive, so a lock begun by
// screenLocked can end that way.
TEST(ProbeRules, OverlappingCausesAreMergedIntoOneAsleepAndOneLockedFlag) {
    const std::vector<EventCase> cases{
        {"nothing changes", {}, {}, {}},
        {"sleep starts", {}, {.sleeping = true}, {E::displaysSlept}},
        {"display powered down", {}, {.displaysOff = true}, {E::displaysSlept}},
        {"second sleep cause adds nothing", {.sleeping = true}, {.sleeping = true, .displaysOff = true}, {}},
        {"one of two sleep causes ends", {.sleeping = true, .displaysOff = true}, {.displaysOff = true}, {}},
        {"last sleep cause ends", {.displaysOff = true}, {}, {E::displaysWoke}},
        {"locker starts", {}, {.locked = true}, {E::screenLocked}},
        {"session left", {}, {.inactive = true}, {E::sessionResignedActive}},
        {"left and locked at once", {}, {.locked = true, .inactive = true}, {E::screenLocked}},
        {"lock ends while still left", {.locked = true, .inactive = true}, {.inactive = true}, {}},
        {"return while still locked", {.locked = true, .inactive = true}, {.locked = true}, {}},
        {"session back", {.inactive = true}, {}, {E::sessionBecameActive}},
        {"unlocked", {.locked = true}, {}, {E::screenUnlocked}},
        {"both end at once", {.locked = true, .inactive = true}, {}, {E::screenUnlocked}},
        {"sleep and lock together", {}, {.sleeping = true, .locked = true}, {E::displaysSlept, E::screenLocked}},
        {"wake and unlock together", {.sleeping = true, .locked = true}, {}, {E::displaysWoke, E::screenUnlocked}},
    };
    for (const auto& c : cases) {
        // Comparing whole vectors checks the order and the count too: the sleep or wake event
        // comes before the lock one.
        EXPECT_EQ(X11ScreenProbes::eventsBetween(c.before, c.after), c.events) << c.name;
    }
}

// An active screen saver and a locked session both end up as the one locked signal, while the
// display power is passed in beside the state.
TEST(ProbeRules, SignalsComeFromTheSessionStateAndTheDisplayPower) {
    LinuxSessionWatch::State state;
    EXPECT_EQ(X11ScreenProbes::signalsFrom(state, false), S{});
    state.screenSaverActive = true;
    EXPECT_EQ(X11ScreenProbes::signalsFrom(state, false), (S{.locked = true}));
    // This replaces the whole state, so screenSaverActive is false again and locked must now come
    // from sessionLocked.
    state = {.sessionLocked = true, .sessionInactive = true, .preparingForSleep = true};
    EXPECT_EQ(X11ScreenProbes::signalsFrom(state, true),
              (S{.sleeping = true, .displaysOff = true, .locked = true, .inactive = true}));
}

TEST(ProbeRules, OnlyPowerLevelOnIsALitDisplay) {
    // DPMS levels: on, standby, suspend, off.
    EXPECT_FALSE(X11ScreenProbes::isDarkPowerLevel(0));
    EXPECT_TRUE(X11ScreenProbes::isDarkPowerLevel(1));
    EXPECT_TRUE(X11ScreenProbes::isDarkPowerLevel(2));
    EXPECT_TRUE(X11ScreenProbes::isDarkPowerLevel(3));
}

using O = X11ScreenProbes::OutputReading;

// Outputs are listed as output id, CRTC id and rectangle, where CRTC 0 marks an output that is
// off. Bounds stay empty when the output asked about is off or not listed.
struct MirrorCase {
    const char* name;
    std::vector<O> outputs;
    bool mirrored;
    std::optional<Rect> bounds;
};

// The output asked about must itself be lit and have a lit partner. Outputs 11 and 12 mirroring
// each other say nothing about a missing output 10.
TEST(ProbeRules, MirroringIsTwoLitOutputsOnOneCrtcOrOneRectangle) {
    const Rect left{0, 0, 1920, 1080};
    // Starts at x 1920, just where left ends, so the two rectangles touch without overlapping.
    const Rect right{1920, 0, 1280, 1024};
    // The output asked about is always number 10.
    const std::vector<MirrorCase> cases{
        {"alone", {{10, 1, left}}, false, left},
        {"side by side", {{10, 1, left}, {11, 2, right}}, false, left},
        {"two outputs on one crtc", {{10, 1, left}, {11, 1, left}}, true, left},
        {"two crtcs showing the same rectangle", {{10, 1, left}, {11, 2, left}}, true, left},
        {"the other output is off", {{10, 1, left}, {11, 0, left}}, false, left},
        {"this output is off", {{10, 0, {}}, {11, 2, left}}, false, std::nullopt},
        {"unknown output", {{11, 2, left}, {12, 2, left}}, false, std::nullopt},
        {"no outputs", {}, false, std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(X11ScreenProbes::isMirrored(10, c.outputs), c.mirrored) << c.name;
        // Mirroring does not affect the bounds: a mirrored output still reports its own rectangle.
        EXPECT_EQ(X11ScreenProbes::boundsOf(10, c.outputs), c.bounds) << c.name;
    }
}

TEST(ProbeRules, MissingWindowReadingsStayMissing) {
    DesktopWindow plain;
    plain.bounds = {10, 20, 300, 200};
    plain.layer = window_layer::kDock;
    const ProbeWindow bare = X11ScreenProbes::probeWindow(plain);
    EXPECT_EQ(bare.ownerPID, std::nullopt);  // a window that names no process
    EXPECT_EQ(bare.ownerName, std::nullopt);
    EXPECT_EQ(bare.alpha, std::nullopt);      // no opacity set: none read
    EXPECT_EQ(bare.layer, window_layer::kDock);
    EXPECT_EQ(bare.bounds, plain.bounds);

    DesktopWindow full = plain;
    full.ownerPID = 4242;
    full.ownerName = "Player";
    // The flag goes with the value: the plain window, which never sets it, reads as having no
    // alpha.
    full.hasAlpha = true;
    full.alpha = 0.5;
    const ProbeWindow read = X11ScreenProbes::probeWindow(full);
    EXPECT_EQ(read.ownerPID, 4242);
    EXPECT_EQ(read.ownerName, "Player");
    // 0.5 has an exact binary form, so comparing for equality is sound here.
    EXPECT_EQ(read.alpha, 0.5);
}

}  // namespace
}  // namespace nappaw
