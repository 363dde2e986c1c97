// The paw at the edge of a perched window's top and what the window family shares of the
// holds: their reset and the pointer's left button.
#include "world/windows/WindowPlays.hpp"

#include <algorithm>

#include "base/RandomSource.hpp"
#include "characters/CharacterDirector.hpp"
#include "clips/Diz77ClipCatalog.hpp"
#include "platform/PointerState.hpp"
#include "stage/Diz77ClipStage.hpp"
#include "world/WorldHub.hpp"
#include "world/falls/Falls.hpp"

namespace nappaw {

namespace {

using K = PlaygroundActivity::Kind;

// The next paw at the edge comes this many seconds after the last, drawn evenly.
constexpr double kReachPawFirstSeconds = 20;
constexpr double kReachPawLastSeconds = 40;
// The paw clip's own rate is kept within this range.
constexpr double kReachMinClipRate = 0.8;
constexpr double kReachMaxClipRate = 2.5;

}  // namespace

WindowPlays::WindowPlays(WorldHub& hub) : hub_(hub) {}

// MARK: - Helpers

void WindowPlays::fallOffWindow() { hub_.fallsFamily().fallOffWindow(false, false, {0, 0}); }

bool WindowPlays::isLeftMouseDown() const {
    const auto& pointer = hub_.services().pointer;
    if (!pointer) return false;
    const auto snapshot = pointer->query();
    return snapshot && (snapshot->buttons & pointer::kLeftButton) != 0;
}

void WindowPlays::dropWindowHolds() {
    windowJumpArc_.reset();
    windowHangSim_.reset();
    preHangOriginSpot_.reset();
    preHangStartedAt_ = 0;
    windowClimbSim_.reset();
    flowWindowClimb_.reset();
    windowPawGesture_.reset();
}

// MARK: - Paw at the edge

void WindowPlays::scheduleNextWindowPaw() {
    nextWindowPawAt_ = hub_.now() + kReachPawFirstSeconds +
                       (kReachPawLastSeconds - kReachPawFirstSeconds) * hub_.services().random.nextUnit();
}

void WindowPlays::startWindowPaw() {
    const auto& perch = hub_.activeWindowPerch();
    if (hub_.activity().value().kind != K::windowPerched || !perch) return;
    CharacterDirector& director = hub_.director();
    if (hub_.isReduceMotion()) {
        director.setPresence(PelkoPresence::awake);
        director.send(CharacterEvent::simple(CharacterEvent::Kind::poke));
        scheduleNextWindowPaw();
        return;
    }
    hub_.clearPetGaze();
    director.setPresence(PelkoPresence::awake);

    if (hub_.canPlayCatalogClips()) {
        if (const Diz77ClipInfo* clip = hub_.catalogClipInfo("act.pat", "wp")) {
            const double rate = clip->isV5 && clip->targetRate
                                    ? std::clamp(*clip->targetRate, kReachMinClipRate, kReachMaxClipRate)
                                    : 1.0;
            Diz77ClipStep step;
            step.clip = clip->id;
            step.startFrame = 0;
            step.endFrame = clip->frames;
            step.rate = static_cast<float>(rate);
            if (hub_.requestClip(Diz77ClipPlan::Kind::ambient, {step}, {},
                                 ClipRequestStart::play(SeamlessInterruptPriority::ambient)) ||
                hub_.clipStage().isPlayingOrPreparing()) {
                scheduleNextWindowPaw();
                return;
            }
        }
    }

    director.send(CharacterEvent::simple(CharacterEvent::Kind::poke));
    windowPawGesture_ = WindowPawGesture{.anchor = *perch, .elapsed = 0, .lastWindowRect = perch->windowRect};
    scheduleNextWindowPaw();
    hub_.setActivity(K::windowPawingEdge);
    hub_.kickMotionLoop();
}

}  // namespace nappaw
