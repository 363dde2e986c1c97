#pragma once
// The plain state the families share and the world keeps between them, with nothing to do
// when it changes: the locomotion in progress the gates read, the fall, the contact state of
// touch, the window perch, the pointer's press on the pet, the follow bookkeeping, the
// sedentary reminder's hand-offs, the pet off the desk, and what the app attaches once (the
// haptic player, the play switches, the wellness suites, the screens, the slice capturer).
// What changes with effects is the world's, through the hub.
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <utility>

#include "base/Geometry.hpp"
#include "base/RunLoop.hpp"
#include "platform/ArrivalCapture.hpp"
#include "presence/PetPresence.hpp"
#include "windows/WindowPerchAnchor.hpp"
#include "world/PlaygroundActivity.hpp"
#include "world/PlaygroundLocomotionState.hpp"
#include "world/PlaygroundTouchState.hpp"

namespace nappaw {

class AppGroupSuite;
class MacDirectCapabilities;
class MacHapticPlayer;
class MacScreenSliceCapturer;
class ScreenList;

class WorldShared {
public:
    // ---- locomotion, the fall and touch ----
    // The walk or leap in progress the gates read.
    PlaygroundLocomotionState& locomotion() { return locomotion_; }
    const PlaygroundLocomotionState& locomotion() const { return locomotion_; }
    PlaygroundFallState& fall() { return fall_; }
    const PlaygroundFallState& fall() const { return fall_; }
    // The contact state touch shares with the transit grabs, the falls and the drags; the
    // ball's flicks and brushes are timed against its pointer times.
    PlaygroundTouchState& touch() { return touch_; }
    const PlaygroundTouchState& touch() const { return touch_; }
    // The window a falling pet does not land on.
    std::optional<std::uint32_t> fallingIgnoredWindowID() const { return touch_.fallingIgnoredWindowID; }

    // ---- the press on the pet ----
    bool isPetPointerDown() const { return isPetPointerDown_; }
    // The press on the pet begins or ends (the caller refreshes the power state).
    void markPetPointerDown(bool down) { isPetPointerDown_ = down; }
    // When the latest press or drag change on the pet came (uptime).
    double lastDragTouchAt() const { return lastDragTouchAt_; }
    void setLastDragTouchAt(double uptime) { lastDragTouchAt_ = uptime; }

    // ---- the window perch ----
    // The window the pet is on, jumping to, hanging from or climbing.
    const std::optional<WindowPerchAnchor>& activeWindowPerch() const { return activeWindowPerch_; }
    // Puts a perch in place as it is, without a commit or an activity change (tests, the wand).
    void setActiveWindowPerch(std::optional<WindowPerchAnchor> anchor) { activeWindowPerch_ = std::move(anchor); }
    // The flow window a falling pet left.
    std::optional<Rect> fallingFlowWindowRect() const { return fallingFlowWindowRect_; }
    void setFallingFlowWindowRect(std::optional<Rect> rect) { fallingFlowWindowRect_ = rect; }
    // When the pet began sitting on its window (uptime); none while it sits on none.
    std::optional<double> windowPerchedSince() const { return windowPerchedSince_; }

    // ---- the wand the world's input plumbing follows ----
    // What the wand input's change hook saw last.
    bool wasWandActive() const { return wasWandActive_; }
    void setWasWandActive(bool active) { wasWandActive_ = active; }

    // ---- follow bookkeeping of the ambient tick ----
    ComputerFollowGate& computerFollowGate() { return computerFollowGate_; }
    const ComputerFollowGate& computerFollowGate() const { return computerFollowGate_; }
    double lastFollowProbeAt() const { return lastFollowProbeAt_; }  // uptime

    // ---- the quiet time after an activity change ----
    // When the activity last changed (uptime).
    double lastActivityChangeAt() const { return lastActivityChangeAt_; }

    // ---- the sedentary reminder's hand-offs ----
    // The stretch before the walk to the watch: its spot (the stretch window and the flow
    // clips read it), its task and the generation that cancels a pending step, and the
    // hand-off's task; the presence family's walk-out and walk-in cancel them too.
    PlaygroundActivity sedentaryPrepSpot() const { return sedentaryPrepSpot_; }
    void setSedentaryPrepSpot(const PlaygroundActivity& spot) { sedentaryPrepSpot_ = spot; }
    TimerHandle& sedentaryPrepTask() { return sedentaryPrepTask_; }
    std::uint64_t& sedentaryPrepGeneration() { return sedentaryPrepGeneration_; }
    TimerHandle& x2RemindTask() { return x2RemindTask_; }
    // The hand-off of the reminder to the watch, once per episode.
    bool isX2RemindPending() const { return x2RemindTask_.active(); }
    // A sedentary reminder held back while the user types with the pet; the typing companion
    // hands it back when it ends.
    std::optional<int> pendingTypingDeferredSedentaryMinutes() const { return pendingTypingDeferredSedentaryMinutes_; }
    void setPendingTypingDeferredSedentaryMinutes(int minutes) { pendingTypingDeferredSedentaryMinutes_ = minutes; }
    void clearPendingTypingDeferredSedentaryMinutes() { pendingTypingDeferredSedentaryMinutes_.reset(); }

    // ---- the pet off the desk ----
    // The next arrival is drawn walking in (the pet left unseen).
    bool needsVisibleArrival() const { return needsVisibleArrival_; }
    void setNeedsVisibleArrival(bool on) { needsVisibleArrival_ = on; }
    // The sulk after a return nobody answered (the ground pause's sulk shares it).
    TimerHandle& sulkRecoveryTask() { return sulkRecoveryTask_; }
    // The snack count the world last greeted.
    std::int64_t lastObservedSnacksCount() const { return lastObservedSnacksCount_; }
    void setLastObservedSnacksCount(std::int64_t count) { lastObservedSnacksCount_ = count; }

    // ---- what the app attaches once (each must outlive the world) ----
    // Haptic cues: the app's one player; until then the cues are felt nowhere.
    void attachHaptics(MacHapticPlayer& player) { haptics_ = &player; }
    MacHapticPlayer* haptics() const { return haptics_; }
    // A call without its cue replacing the player while it runs.
    void setHapticPlayer(MacHapticPlayer* player) { haptics_ = player; }
    // The play switches every desktop play reads (attached with the audio reactions).
    const MacDirectCapabilities* directCapabilities() const { return directCapabilities_; }
    // The audio meter's retry block (uptime; no start attempt before it): the desktop plays'
    // monitors lift it when the switch turns.
    double audioTapRetryBlockedUntil() const { return audioTapRetryBlockedUntil_; }
    void setAudioTapRetryBlockedUntil(double uptime) { audioTapRetryBlockedUntil_ = uptime; }
    // The suites the reminder settings and the water unit are read from; none: the standard
    // suite alone.
    void attachWellnessSuites(const AppGroupSuite& suites) { wellnessSuites_ = &suites; }
    const AppGroupSuite* wellnessSuites() const { return wellnessSuites_; }
    // The screens the saved positions name; none: "display-main".
    void attachScreenList(const ScreenList& screens) { screenList_ = &screens; }
    const ScreenList* screenList() const { return screenList_; }
    // How many screens the desktop has (the shell tells; 1 until then).
    void setScreenCount(int count) { screenCount_ = count < 1 ? 1 : count; }
    int screenCount() const { return screenCount_; }
    // The web play's desktop capture, which interface stepping and the Dock patrol use too.
    MacScreenSliceCapturer* webSliceCapturer() const { return webSliceCapturer_; }

    // ---- the pet's screen as the shell last set it (desktop coordinates, y down) ----
    Rect screenVisibleFrame() const { return screenVisibleFrame_; }
    Rect screenFullFrame() const { return screenFullFrame_; }

    // ---- what the app and the views install ----
    // Installed by the view that draws the pet: whether the pixel of the pet's picture under
    // a canvas point is opaque (alpha above 17 of 255). None: the hit square decides.
    std::function<bool(Point)> petSilhouetteHitTest;
    // Installed with it: the same test as a shape that needs nothing of the world; none
    // when nothing of the picture can hit.
    std::function<std::optional<ArrivalHitShape>()> petSilhouetteShape;
    // The opaque pixel of the drawn pet under a canvas point; true while no view installed a test.
    bool petSilhouetteHit(Point p) const { return !petSilhouetteHitTest || petSilhouetteHitTest(p); }
    bool hasPetSilhouetteHitTest() const { return static_cast<bool>(petSilhouetteHitTest); }
    std::optional<ArrivalHitShape> petSilhouetteArrivalShape() const {
        return petSilhouetteShape ? petSilhouetteShape() : std::nullopt;
    }
    // Takes a shown drink reminder away once a drink is logged (installed by the app).
    std::function<void()> withdrawDrinkNotification;
    void withdrawShownDrinkReminder() {
        if (withdrawDrinkNotification) withdrawDrinkNotification();
    }
    // The playground panel's window number, left out of the page's screen captures; none
    // (or no provider): nothing is left out by number.
    std::function<std::optional<std::uint32_t>()> directPlayWindowNumberProvider;
    std::optional<std::uint32_t> directPlayWindowNumber() const {
        return directPlayWindowNumberProvider ? directPlayWindowNumberProvider() : std::nullopt;
    }

protected:
    WorldShared() = default;
    ~WorldShared() = default;
    WorldShared(const WorldShared&) = delete;
    WorldShared& operator=(const WorldShared&) = delete;

    PlaygroundLocomotionState locomotion_;
    PlaygroundFallState fall_;
    PlaygroundTouchState touch_;
    bool isPetPointerDown_ = false;
    double lastDragTouchAt_ = 0;
    std::optional<WindowPerchAnchor> activeWindowPerch_;
    std::optional<Rect> fallingFlowWindowRect_;
    std::optional<double> windowPerchedSince_;
    bool wasWandActive_ = false;
    ComputerFollowGate computerFollowGate_;
    double lastFollowProbeAt_ = -std::numeric_limits<double>::infinity();
    double lastActivityChangeAt_ = 0;
    PlaygroundActivity sedentaryPrepSpot_ = PlaygroundActivity::Kind::perchedTop;
    TimerHandle sedentaryPrepTask_;
    std::uint64_t sedentaryPrepGeneration_ = 0;
    TimerHandle x2RemindTask_;
    std::optional<int> pendingTypingDeferredSedentaryMinutes_;
    bool needsVisibleArrival_ = false;
    TimerHandle sulkRecoveryTask_;
    std::int64_t lastObservedSnacksCount_ = 0;
    MacHapticPlayer* haptics_ = nullptr;
    MacDirectCapabilities* directCapabilities_ = nullptr;
    double audioTapRetryBlockedUntil_ = 0;
    const AppGroupSuite* wellnessSuites_ = nullptr;
    const ScreenList* screenList_ = nullptr;
    int screenCount_ = 1;
    MacScreenSliceCapturer* webSliceCapturer_ = nullptr;
    Rect screenVisibleFrame_{0, 0, 1440, 860};
    Rect screenFullFrame_{0, 0, 1440, 900};
};

}  // namespace nappaw
