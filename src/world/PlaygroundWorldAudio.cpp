// Audio reactions: the poll of the system-audio meter while the desktop plays may act (the
// hub starts and stops it, PlaygroundWorldDirectPlaysMonitors.cpp), its back-off when the
// meter cannot start, and the pet's sway and startle.
#include <algorithm>
#include <cmath>

#include "base/Log.hpp"
#include "characters/CharacterDirector.hpp"
#include "desktopplay/MacDirectCapabilities.hpp"
#include "desktopplay/MacSystemAudioMeter.hpp"
#include "stage/Diz77ClipStage.hpp"
#include "wellness/MacIdleMonitor.hpp"
#include "world/PlaygroundWorld.hpp"

namespace nappaw {

namespace {

constexpr double kAudioPollSeconds = 0.1;
constexpr double kAudioPollToleranceSeconds = 0.02;
// A meter that cannot start is not asked again for this long.
constexpr double kAudioRetryBlockSeconds = 60;
// Steps of the planner stay within these, however late a poll fires.
constexpr double kAudioMinStepSeconds = 0.02;
constexpr double kAudioMaxStepSeconds = 0.3;
// An older sample means the capture stalled: it counts as silence.
constexpr double kAudioSampleMaxAgeSeconds = 0.25;
// Smaller moves of the tilt are not published.
constexpr double kSwayPublishStepDegrees = 0.04;
constexpr double kSwayRestDegrees = 0.01;
constexpr double kSwayMaxDegrees = 1.8;
// The startle act's rate when its clip asks for one.
constexpr double kStartleMinRate = 0.8;
constexpr double kStartleMaxRate = 2.5;

}  // namespace

void PlaygroundWorld::attachAudioReactions(MacSystemAudioMeter& meter, MacDirectCapabilities& capabilities) {
    directAudioMeter_ = &meter;
    directCapabilities_ = &capabilities;
    std::weak_ptr<PlaygroundWorld> weak = weak_from_this();
    audioSwitchSubscription_ = capabilities.audioReactEnabled().subscribe([weak](const bool&) {
        if (auto self = weak.lock()) self->refreshExecutionPowerState();
    });
    // The backend looks at the sound server in the background: once it finds one (or loses
    // it) the monitors are weighed again on the main actor.
    meter.setSupportObserver([&loop = services_.runLoop, weak] {
        loop.post([weak] {
            if (auto self = weak.lock()) self->refreshExecutionPowerState();
        });
    });
}

bool PlaygroundWorld::audioReactEnabled() const {
    return directCapabilities_ && directCapabilities_->audioReactEnabled().value();
}

bool PlaygroundWorld::isAudioMeterSupported() { return directAudioMeter_ && directAudioMeter_->isSupported(); }

void PlaygroundWorld::startAudioPoll() {
    if (audioPollTimer_.active()) return;
    const double t = now();
    if (t < audioTapRetryBlockedUntil_) return;
    if (!directAudioMeter_) {
        audioTapRetryBlockedUntil_ = t + kAudioRetryBlockSeconds;
        return;
    }
    MacSystemAudioMeter& meter = *directAudioMeter_;
    {
        auto held = meter.lockLifecycle();
        if (!meter.isRunning()) {
            if (!meter.isSupported()) {
                meter.setSample({});
                held.unlock();
                audioTapRetryBlockedUntil_ = t + kAudioRetryBlockSeconds;
                return;
            }
            const bool started = meter.start(held);
            held.unlock();
            if (!started) {
                audioTapRetryBlockedUntil_ = t + kAudioRetryBlockSeconds;
                return;
            }
        }
    }
    audioTapRetryBlockedUntil_ = 0;
    lastAudioPollAt_ = t;
    audioPollTimer_ = services_.runLoop.scheduleRepeating(
        kAudioPollSeconds, weakly([](PlaygroundWorld& self) { self.audioPollTick(); }), kAudioPollToleranceSeconds);
}

void PlaygroundWorld::stopAudioReactions() {
    audioPollTimer_.cancel();
    if (directAudioMeter_) {
        auto held = directAudioMeter_->lockLifecycle();
        directAudioMeter_->stop(held);
        directAudioMeter_->setSample({});
    }
    audioReactionPlanner_ = MacAudioReactionPlanner{};
    setDirectAudioSwayTilt(0);
}

void PlaygroundWorld::audioPollTick() {
    if (audioDemoTask_.active()) return;
    const bool mayRun = audioReactEnabled() && isAudioMeterSupported() && isPetHere() && !isPlaygroundHidden() &&
                        !idleMonitor_->isScreenAsleep().value() && !idleMonitor_->isScreenLocked().value() &&
                        !isReduceMotion();
    if (!mayRun || !directAudioMeter_) {
        stopAudioReactions();
        return;
    }
    const double t = now();
    const double dt = std::clamp(t - lastAudioPollAt_, kAudioMinStepSeconds, kAudioMaxStepSeconds);
    lastAudioPollAt_ = t;
    const double sampledAt = now();
    const MacSystemAudioMeter::Sample sample = directAudioMeter_->sample();
    const bool fresh =
        sample.lastSampleUptime > 0 && sampledAt - sample.lastSampleUptime < kAudioSampleMaxAgeSeconds;
    const double level = fresh ? sample.peak01 : 0.0;
    applyAudioReaction(audioReactionPlanner_.update(level, t, dt));
}

void PlaygroundWorld::setDirectAudioSwayTilt(double degrees) {
    if (directAudioSwayTiltDegrees_.value() != degrees) directAudioSwayTiltDegrees_.set(degrees);
}

void PlaygroundWorld::applyAudioReaction(const MacAudioReactionOutput& output) {
    const double tilt = directAudioSwayTiltDegrees_.value();
    switch (output.kind) {
        case MacAudioReactionKind::none:
            // The planner's tilt decaying after the music stopped.
            if (std::abs(output.swayTiltDegrees) <= kSwayRestDegrees) {
                setDirectAudioSwayTilt(0);
            } else if (std::abs(tilt - output.swayTiltDegrees) >= kSwayPublishStepDegrees) {
                setDirectAudioSwayTilt(output.swayTiltDegrees);
            }
            return;
        case MacAudioReactionKind::rhythmSway: {
            // Resting in place: a perch, a ground pause or a row perch.
            const bool sways = isPerchedAtRest() && director_->presence().value() != PelkoPresence::dozing &&
                               !isWandActive() && !locomotion_.leap && !locomotion_.groundWalk;
            if (!sways) {
                setDirectAudioSwayTilt(0);
                return;
            }
            const double target = std::clamp(output.swayTiltDegrees, -kSwayMaxDegrees, kSwayMaxDegrees);
            if (std::abs(target - tilt) >= kSwayPublishStepDegrees) {
                // A tilt at rest that starts moving: the pet begins to sway to the music.
                if (tilt == 0) logLine("audio: sway start");
                setDirectAudioSwayTilt(target);
            }
            return;
        }
        case MacAudioReactionKind::startleSpike: playAudioStartle(); return;
    }
}

void PlaygroundWorld::playAudioStartle() {
    setDirectAudioSwayTilt(0);
    if (!isPerchedAtRest() || isPetPointerDown_ || isWandActive()) return;
    // A loud spike wakes the pet.
    if (director_->presence().value() == PelkoPresence::dozing) director_->setPresence(PelkoPresence::awake);
    if (canPlayCatalogClips()) {
        if (const Diz77ClipInfo* clip = catalogClipInfo("act.airplane", "airplane")) {
            double rate = 1.0;
            if (clip->isV5 && clip->targetRate) {
                const double asked = *clip->targetRate;
                rate = std::isnan(asked) ? kStartleMinRate : std::clamp(asked, kStartleMinRate, kStartleMaxRate);
            }
            const Diz77ClipStep step{.clip = clip->id,
                                     .startFrame = 0,
                                     .endFrame = std::nullopt,
                                     .loops = false,
                                     .rate = static_cast<float>(rate),
                                     .reverse = false};
            // Played only when a mood plan may play now; either way the spike is dealt with.
            interruptWithClipPlan(Diz77ClipPlan::Kind::mood, {step},
                                  {.underlay = CharacterState::idle,
                                   .holdState = CharacterState::angry,
                                   .endsInSit = true,
                                   .holdsLastFrame = false},
                                  SeamlessInterruptPriority::user);
            return;
        }
    }
    // Without the act the pet bumps as against glass (the director shows it for 0.5 s).
    director_->send(CharacterEvent::simple(CharacterEvent::Kind::glassBump));
}

}  // namespace nappaw
