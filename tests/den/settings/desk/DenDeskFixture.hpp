/*
 * Builds the desk settings model over fakes and recorders, so tests can change a setting and read
 * what reached the owners, the suites, the Dock icon and the login item. The rig owns everything:
 * one standard suite is shared by the app group suites, the wand monitor, the haptics and the Dock
 * icon manager, and one manual loop supplies the time. A call on the model goes to the recording
 * owners or to one of the real managers, and the results stay readable in public fields. Building
 * again replaces the state and the model but keeps the suites, owners and managers, so stored
 * values carry over.
 */
#pragma once
// The desk tab over memory suites, a manual run loop, the real wand input monitor and
// haptic preferences (over a fake trackpad), the real Dock icon manager (over a recording
// artist), a fake login item, and owners that record what the section asked of the world
// and the presence store.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "base/Defaults.hpp"
#include "base/NotificationCenter.hpp"
#include "base/Text.hpp"
#include <nlohmann/json.hpp>
#include "den/MacDenViewState.hpp"
#include "den/settings/desk/MacDenDeskSettings.hpp"
#include "den/settings/desk/MacDeskOwners.hpp"
#include "menubar/icon/MacDockIconManager.hpp"
#include "platform/fake/FakeColorScheme.hpp"
#include "platform/fake/FakeLoginItem.hpp"
#include "platform/fake/FakeReduceMotionSetting.hpp"
#include "platform/fake/FakeTrackpadHaptics.hpp"
#include "platform/fake/ManualRunLoop.hpp"
#include "presence/store/MacPresenceStore.hpp"
#include "base/Calendar.hpp"
#include "wellness/AppGroupSuite.hpp"
#include "wellness/ReminderSettings.hpp"
#include "wellness/WidgetReloadCoordinator.hpp"
#include "wellness/WidgetSnapshot.hpp"
#include "wellness/WidgetTimelineCenter.hpp"
#include "world/PlaygroundPresence.hpp"
#include "world/MacHapticPlayer.hpp"
#include "world/MacHapticPreferences.hpp"
#include "world/WandInputMonitor.hpp"

namespace nappaw::test {

// The world and the presence store as the desk sees them; every call is logged in order.
class DeskRecordingOwners final : public MacDeskOwners {
public:
    const Published<bool>& isPassThroughModeEnabled() const override { return passThrough; }
    void setPassThroughModeEnabled(bool on) override {
        // Logged before the value is published, so whatever a listener calls in response comes
        // after its cause in the log.
        calls.push_back(on ? "passThrough(on)" : "passThrough(off)");
        passThrough.set(on);
    }
    const Published<bool>& isManuallyHidden() const override { return hidden; }
    void setManuallyHidden(bool on) override {
        calls.push_back(on ? "hidden(on)" : "hidden(off)");
        hidden.set(on);
    }
    const Published<bool>& manualOverrideFullscreen() const override { return fullscreenOverride; }
    void setManualOverrideFullscreen(bool on) override {
        calls.push_back(on ? "override(on)" : "override(off)");
        fullscreenOverride.set(on);
    }
    // Hides the pet and drops the full-screen override in one step. The log gets the single entry
    // "interrupt" and no "hidden(on)", so tests of hiding must expect that word.
    void interruptPlayForSession() override {
        calls.push_back("interrupt");
        hidden.set(true);
        fullscreenOverride.set(false);
    }
    void refreshSkinMotionState() override { calls.push_back("refreshSkin"); }
    void refreshExecutionPowerState() override { calls.push_back("refreshPower"); }
    // A plain value, not a published one: a test that changes it notifies nobody, and the model
    // sees it the next time it asks.
    bool isFullscreenOrSharing() const override { return fullscreenOrSharing; }
    const Published<MacPetLocation>& location() const override { return where; }
    const Published<bool>& autoHideInFullscreen() const override { return autoHide; }
    // Leaves no entry in the log, so tests of this switch read autoHide instead of calls.
    void setAutoHideInFullscreen(bool on) override { autoHide.set(on); }
    std::string petName() const override { return name; }
    // Logs the draft exactly as it came and keeps the name after the presence store's own
    // normalizing. For "  团子 \n" the log holds the spaces and the line break, while petName()
    // gives "团子".
    void setPetName(std::string_view draft) override {
        calls.push_back("setPetName(" + std::string(draft) + ")");
        name = MacPresenceStore::normalizedPetName(draft);
    }

    // Public so that a test can set up a situation directly. Setting a field here bypasses the
    // methods above and leaves the log empty.
    Published<bool> passThrough{false};
    Published<bool> hidden{false};
    Published<bool> fullscreenOverride{false};
    Published<MacPetLocation> where{MacPetLocation::mac};
    Published<bool> autoHide{true};
    bool fullscreenOrSharing = false;
    std::string name = "77";
    std::vector<std::string> calls;
};

class DeskCountingCenter final : public WidgetTimelineCenter {
public:
    bool available() const override { return false; }
    void reloadTimelines(std::string_view) override { ++reloads; }
    int reloads = 0;
};

// A picture that only says what it is.
class DeskNamedPicture final : public DockPicture {
public:
    explicit DeskNamedPicture(std::string name) : name(std::move(name)) {}
    int pixelWidth() const override { return 26; }
    int pixelHeight() const override { return 26; }
    std::string name;
};

// Hands out pictures that carry just a name, so no image files are needed. Drawing a tile always
// succeeds, and a custom still is never available.
class DeskDockArtist final : public DockIconArtist {
public:
    DockPictureRef asset(std::string_view name) const override {
        // A name outside the set gives null, as for a picture that is not there. Taking a name out
        // of assets is enough to set up that case.
        if (!assets.contains(std::string(name))) return nullptr;
        return make(std::string(name));
    }
    DockPictureRef customStill(std::string_view, std::span<const std::string>) const override { return nullptr; }
    DockPictureRef drawTile(const DockPicture*, bool, const DockPicture*) const override { return make("tile"); }
    // Without a portrait there is no preview, whatever the other arguments are.
    DockPictureRef drawPreviewSquare(const DockPicture*, bool, const DockPicture* portrait) const override {
        if (portrait == nullptr) return nullptr;
        return make("square");
    }
    std::set<std::string> assets{"MacDockIconPaw", "MacDockIconNear", "Diz77PaperBG", "Diz77V4ArtSit"};
    // How a picture is made (the view tests make drawable ones).
    std::function<DockPictureRef(const std::string&)> make = [](const std::string& name) -> DockPictureRef {
        return std::make_shared<DeskNamedPicture>(name);
    };
};

// Counts how often an icon was applied and keeps the last one. The count shows a repeated
// application that the picture alone would hide.
class DeskDockTarget final : public DockIconTarget {
public:
    void setApplicationIcon(DockPictureRef icon) override { ++applied; last = std::move(icon); }
    int applied = 0;
    DockPictureRef last;
};

class DeskDockPets final : public DockPetSource {
public:
    // A skin listed in walkless is shown as the built-in one. Other ids come back unchanged,
    // including ones that no pack provides.
    std::string displayedSkinID(std::string_view stored) const override {
        return walkless.contains(std::string(stored)) ? "builtin.77art" : std::string(stored);
    }
    std::optional<std::int64_t> installedPackVersion(std::string_view) const override { return std::nullopt; }
    std::set<std::string> walkless;
};

// A standard suite that counts its writes.
class DeskCountingDefaults final : public Defaults {
public:
    std::shared_ptr<const nlohmann::json> value(std::string_view key) const override { return inner.value(key); }
    void set(std::string_view key, const nlohmann::json& value) override {
        // Counted before the values are compared, so writing an equal value still counts. Storing
        // "near" twice gives two writes but one change notice, which is how a test can spot a
        // needless write.
        ++writes[std::string(key)];
        // Has to be read before the new value goes in, or there would be nothing to compare with.
        const auto old = inner.value(key);
        inner.set(key, value);
        // Sent after the write, so a listener that reads the key at once gets the new value. An
        // equal value sends nothing.
        if (!old || *old != value) didChange(key);
    }
    void remove(std::string_view key) override {
        // Asked before the removal, because afterwards the key is gone either way. Removing a
        // missing key sends no notice, and removals do not add to writes.
        const bool had = inner.contains(key);
        inner.remove(key);
        if (had) didChange(key);
    }
    std::vector<std::string> keys() const override { return inner.keys(); }
    int writesOf(std::string_view key) const {
        // Uses find() because the method is const and operator[] would insert an entry. A key that
        // was not written counts as 0.
        const auto it = writes.find(std::string(key));
        return it == writes.end() ? 0 : it->second;
    }

    MemoryDefaults inner;
    std::map<std::string, int> writes;
};

// Members are built from top to bottom and destroyed from bottom to top. The loop and the standard
// suite come first because later members refer to them; the model comes last, so it goes before
// the state and the services it uses. Keep that order when adding a member.
struct DeskRig {
    DeskRig() {
        // Runs after the member initializers, so withLoginItem and the services already have their
        // values.
        build();
    }
    // May be called again after a test changes withLoginItem, because the login item is chosen
    // here and not looked up later.
    void build() {
        // The old model refers to the old state, so it has to go before that state is replaced.
        desk.reset();
        // A new state over the same suites: drafts, messages and flags start afresh, while stored
        // settings are still there.
        state = std::make_unique<MacDenViewState>(MacDenViewState::Inputs{suites, loop.epochMillis(), false});
        desk = std::make_unique<MacDenDeskSettings>(
            *state, MacDenDeskSettings::Services{.loop = loop,
                                                 .owners = owners,
                                                 .wandInput = wand,
                                                 .haptics = haptics,
                                                 .dockIcons = &dockIcons,
                                                 .standard = &standard,
                                                 .dockPets = &pets,
                                                 .loginItem = withLoginItem ? &loginItem : nullptr});
    }

    ManualRunLoop loop;
    DeskCountingDefaults standard;
    AppGroupSuite suites{standard, std::make_unique<MemoryDefaults>()};
    DeskRecordingOwners owners;
    WandInputMonitor wand{loop, nullptr, &standard};
    FakeReduceMotionSetting reduceMotion;
    FakeTrackpadHaptics trackpad{&loop};
    MacHapticPlayer player{loop, &standard, reduceMotion, trackpad};
    MacHapticPreferences haptics{&standard, player};
    FakeColorScheme scheme;
    NotificationCenter notifications;
    DeskDockPets pets;
    DeskDockArtist artist;
    DeskDockTarget target;
    MacDockIconManager dockIcons{MacDockIconManager::Services{standard, scheme, notifications, pets, artist, target}};
    FakeLoginItem loginItem;
    bool withLoginItem = true;
    std::unique_ptr<MacDenViewState> state;
    std::unique_ptr<MacDenDeskSettings> desk;
};

}  // namespace nappaw::test
