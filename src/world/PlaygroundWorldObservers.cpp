// The world's connections to what it watches (made once, at the end of construction) and the
// small reactions that keep its power state and bookkeeping in step with them: the director,
// the perch tracker, the wand input, the idle monitor and the presence store with its
// coordinator. Every closure holds the world weakly; publisher reactions that change published
// values run in their own run-loop turn, so they never publish from inside another delivery.
#include <cmath>

#include "characters/CharacterDirector.hpp"
#include "motion/MacMotionParamsStore.hpp"
#include "platform/ReduceMotionSetting.hpp"
#include "wellness/MacIdleMonitor.hpp"
#include "world/PlaygroundWorld.hpp"
#include "world/clips/ClipDirection.hpp"
#include "world/gaze/Gaze.hpp"
#include "world/presence/Presence.hpp"
#include "world/reactions/Reactions.hpp"
#include "world/touch/Touch.hpp"
#include "world/windows/WindowPlays.hpp"

namespace nappaw {

namespace {

using K = PlaygroundActivity::Kind;

// The coordinator's presence as the departure gate sees it: the current travel's departure
// deadline (epoch ms, -1 without one) and the state's version.
std::vector<std::int64_t> travelGateKey(const PetPresence& presence) {
    const auto& travel = presence.state.travel;
    const std::int64_t deadline = travel && travel->departBy ? epochMilliseconds(*travel->departBy) : -1;
    return {deadline, presence.state.version};
}

}  // namespace

void PlaygroundWorld::wireObservers() {
    std::weak_ptr<PlaygroundWorld> weak = weak_from_this();
    // Runs `fn` on the world in the next run-loop turn, if the world still exists then.
    auto later = [weak, &loop = services_.runLoop](auto fn) {
        loop.post([weak, fn] {
            if (auto self = weak.lock()) fn(*self);
        });
    };

    // 1, 2: the director's displayed state and presence.
    subscriptions_.push_back(director_->state().subscribe([weak](const CharacterState&) {
        if (auto self = weak.lock()) {
            ++self->directorStateReactions_;
            self->clipDirectionFamily().directorStateDidChange();
            self->refreshExecutionPowerState();
            self->markHitGeometryDirty();
        }
    }));
    subscriptions_.push_back(director_->presence().subscribe([weak](const PelkoPresence&) {
        if (auto self = weak.lock()) self->refreshExecutionPowerState();
    }));
    // A bench world measures the pet alone: nothing else reaches it.
    if (isBenchMode()) return;

    // 3, 4: the perch tracker.
    perchTracker_->spaceProvider = [weak]() -> std::optional<WindowPerchSpaceSnapshot> {
        if (auto self = weak.lock()) return self->perchSpaceSnapshot();
        return std::nullopt;
    };
    perchTracker_->onPerchEvent = [weak](const WindowPerchTracker::PerchEvent& event) {
        if (auto self = weak.lock()) self->windowPlaysFamily().handlePerchEvent(event);
    };
    // 5: the wand input.
    wandInput_->onMouseOrFlagsChanged = [weak] {
        if (auto self = weak.lock()) self->gazeFamily().wandDidActivate();
    };
    // 6-12: the idle monitor. A reminder that finds the world gone counts as dealt with.
    MacIdleMonitor& idle = *idleMonitor_;
    idle.onReturnFromPause = [weak] {
        if (auto self = weak.lock()) self->reactionsFamily().handleReturnFromPause();
    };
    idle.onSedentaryReached = [weak](int minutes) {
        auto self = weak.lock();
        return self ? self->reactionsFamily().handleSedentaryReached(minutes) : true;
    };
    idle.onIdleBreakStand = [weak](std::int64_t atMillis) {
        if (auto self = weak.lock()) self->reactionsFamily().handleIdleBreakStand(atMillis);
    };
    idle.drinkProgressProvider = [weak] {
        auto self = weak.lock();
        if (!self) return MacIdleMonitor::DrinkProgress{};
        const auto [progress, goal] = self->reactionsFamily().drinkProgress();
        return MacIdleMonitor::DrinkProgress{progress, goal};
    };
    idle.onDrinkReminderDue = [weak](int progressML, int goalML) {
        auto self = weak.lock();
        return self ? self->reactionsFamily().handleDrinkReminderDue(progressML, goalML) : true;
    };
    idle.onUserLeftMac = [weak] {
        if (auto self = weak.lock()) self->reactionsFamily().handleUserLeftMac();
    };
    idle.onPausedUntilChanged = [weak](std::optional<std::int64_t> until) {
        if (auto self = weak.lock()) self->reactionsFamily().handlePausedUntilChanged(until);
    };
    // 13: another device's quiet time.
    presence_->onRemoteQuietUntilChanged = [weak](std::optional<std::int64_t> until) {
        if (auto self = weak.lock()) self->reactionsFamily().handleRemoteQuietUntilChanged(until);
    };
    // 14-18: the presence store and its coordinator.
    subscriptions_.push_back(presence_->willChange.subscribe([weak](const std::uint64_t&) {
        if (auto self = weak.lock()) self->handlePresenceStoreWillChange();
    }));
    subscriptions_.push_back(presence_->publishedSnacksCount.subscribe([later](const int& count) {
        later([count](PlaygroundWorld& self) { self.lastObservedSnacksCount_ = count; });
    }));
    subscriptions_.push_back(presence_->notices.subscribe([weak](const std::vector<PresenceNotice>& notices) {
        if (auto self = weak.lock()) self->presenceFamily().handleNotices(notices);
    }));
    auto gateKey = std::make_shared<std::vector<std::int64_t>>(travelGateKey(presence_->sharedPresence.value()));
    subscriptions_.push_back(presence_->sharedPresence.subscribe([later, gateKey](const PetPresence& presence) {
        auto key = travelGateKey(presence);
        if (key == *gateKey) return;
        *gateKey = std::move(key);
        later([](PlaygroundWorld& self) { self.presenceFamily().syncTravelGates(); });
    }));
    // Only later views are applied: the one in force now is where the pet already is.
    presenceFamily().setAppliedViewWasHere(presence_->publishedLocalView.value().is<LocalPetView::Here>());
    subscriptions_.push_back(presence_->publishedLocalView.subscribe([weak](const LocalPetView& view) {
        if (auto self = weak.lock()) self->presenceFamily().handleLocalViewChanged(view);
    }));
    // 19, 20: the idle monitor's screen.
    subscriptions_.push_back(idle.isFullscreenOrSharing().subscribe([weak](const bool& on) {
        if (auto self = weak.lock()) self->handleFullscreenChanged(on);
    }));
    auto screen = [later](const bool&) { later([](PlaygroundWorld& self) { self.handleScreenStateChanged(); }); };
    subscriptions_.push_back(idle.isScreenAsleep().subscribe(screen));
    subscriptions_.push_back(idle.isScreenLocked().subscribe(screen));

    // What the pet draws follows these at once as well: where the pet is and Reduce Motion.
    auto refresh = [weak](const auto&) {
        if (auto self = weak.lock()) {
            self->refreshExecutionPowerState();
            self->markHitGeometryDirty();
        }
    };
    subscriptions_.push_back(presence_->location().subscribe(refresh));
    subscriptions_.push_back(services_.reduceMotion.reduceMotion().subscribe(refresh));
}

// MARK: - Observer reactions

void PlaygroundWorld::handlePresenceStoreWillChange() {
    services_.runLoop.post(weakly([](PlaygroundWorld& self) {
        self.refreshExecutionPowerState();
        self.markHitGeometryDirty();
    }));
}

void PlaygroundWorld::handleFullscreenChanged(bool on) {
    // The user's override ends with the full-screen application.
    if (!on) setManualOverrideFullscreen(false);
    services_.runLoop.post(weakly([](PlaygroundWorld& self) {
        if (self.isPlaygroundHidden() && self.isWindowMotionActive()) self.resetMotionForInterrupt();
        self.refreshExecutionPowerState();
    }));
}

void PlaygroundWorld::handleScreenStateChanged() {
    if (!idleMonitor_->isScreenAvailable()) {
        if (computerFollowGate_.needsIdleRearm) computerFollowGate_.sawAwayOrIdleSinceLock = true;
        presence_->recordLocalActivity(0, PresenceDate::fromMillis(services_.runLoop.epochMillis()));
        touchFamily().cancelActiveDrag();
        const Activity& a = activity_.value();
        if (a.isDeparture()) {
            // A walk-out finishes on its own.
        } else if (a.isTransit() || a.kind == K::sedentaryStretchPrep || isWaitingIncomingBeat_.value()) {
            presenceFamily().leaveDesk();
        } else if (isWindowMotionActive()) {
            resetMotionForInterrupt();
        }
    }
    refreshExecutionPowerState();
}

// MARK: - Perch-tracker hooks

std::optional<WindowPerchSpaceSnapshot> PlaygroundWorld::perchSpaceSnapshot() const {
    WindowPerchSpaceSnapshot snapshot;
    // The screen frames are kept in the root window's space already (top-left origin), so the
    // insets of panels carry over without a flip.
    snapshot.space = quartzSpace();
    snapshot.canvasSize = canvasSize_.value();
    snapshot.petSize = petSize();
    snapshot.furnitureRect = catTreeRect();
    const auto& perch = activeWindowPerch_;
    snapshot.anchorOffsetX = perch ? perch->anchorOffsetX : 0;
    return snapshot;
}


}  // namespace nappaw
