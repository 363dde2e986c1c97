/*
 * Lets a test steer the settings window through plain members: it sets a value, a fake or a flag,
 * and the model or view built from services() reads it back. SetUp must link the wand monitor
 * before the world is built, and the haptic objects follow. Calls going out of the window end in
 * counters such as shelvesShown. The services refer to the fixture's members, so whatever is made
 * from them has to be gone before TearDown drops the world.
 */
#pragma once
// The desktop settings window's owners for tests: a headless world, a steered presence
// store, fish values, haptic preferences over recorded trackpad taps, a clipboard and the
// language facts, all in virtual time.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "den/settings/devices/DevicesFakes.hpp"
#include "world/WorldFixture.hpp"
#include "den/plays/MacSettingsWindowModel.hpp"
#include "platform/fake/FakeClipboard.hpp"
#include "platform/fake/FakeTrackpadHaptics.hpp"
#include "world/MacHapticPlayer.hpp"
#include "world/MacHapticPreferences.hpp"

namespace nappaw::test {

class PlaysWindowTest : public WorldTest {
protected:
    void SetUp() override {
        // The wand key is stored, as in the app.
        monitor = std::make_unique<WandInputMonitor>(loop, nullptr, &defaults);
        // Set before build(), so that the world is built around this storing monitor.
        wandInput = monitor.get();
        build();
        player = std::make_unique<MacHapticPlayer>(loop, &defaults, reduceMotion, pads);
        haptics = std::make_unique<MacHapticPreferences>(&defaults, *player);
    }

    void TearDown() override {
        // Members of this class are destroyed before those of WorldTest. Without the early reset
        // the world would outlive the monitor it uses.
        world.reset();
        WorldTest::TearDown();
    }

    MacSettingsWindowModel::Services services() {
        return MacSettingsWindowModel::Services{
            .world = w(),
            .presence = devices,
            .fish = {balance, awarded, paused},
            .haptics = *haptics,
            .language = {[this] { return relaunchNotice; }, [this] { return needsRelaunch; },
                         [this](std::function<void()> fn) {
                             // The signal carries an int that nobody needs, so the adapter drops
                             // it and just calls fn. The returned subscription belongs to the
                             // caller and decides how long it is told.
                             return languageChanged.subscribe([fn = std::move(fn)](const int&) { fn(); });
                         }},
            .standard = defaults,
            .notifications = &notifications,
            .clipboard = clipboard,
            .recordPaired = [this] { ++pairedRecords; },
            .showShelves = [this] { ++shelvesShown; },
            .openStretch = [this] { ++stretchesOpened; },
            .isAwaitingArrivalForStretch = &awaitingStretch,
            .autoHideInFullscreen = [this] { return autoHide; },
            .setAutoHideInFullscreen = [this](bool on) { autoHide = on; },
            .autoHideChanged = nullptr,
        };
    }

    std::unique_ptr<WandInputMonitor> monitor;
    FakeTrackpadHaptics pads{&loop};
    std::unique_ptr<MacHapticPlayer> player;
    std::unique_ptr<MacHapticPreferences> haptics;
    FakeDevicesPresence devices;
    Published<std::int64_t> balance{0};
    Published<std::int64_t> awarded{0};
    Published<bool> paused{false};
    std::optional<std::string> relaunchNotice;
    bool needsRelaunch = false;
    // The number has no meaning of its own; tests set a new value to announce that the language
    // facts above changed.
    Published<int> languageChanged{0};
    FakeClipboard clipboard;
    int pairedRecords = 0;
    int shelvesShown = 0;
    int stretchesOpened = 0;
    Published<bool> awaitingStretch{false};
    bool autoHide = true;
};

}  // namespace nappaw::test
