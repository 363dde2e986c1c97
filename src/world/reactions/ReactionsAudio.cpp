// Audio reactions: the poll of the system-audio meter while the desktop plays may act (the
// desktop plays' monitors start and stop it, desktopplays/DirectPlayHubMonitors.cpp), its
// back-off when the meter cannot start, and the pet's sway and startle.
#include "world/reactions/Reactions.hpp"

#include <algorithm>
#include <cmath>

#include "base/Log.hpp"
#include "characters/CharacterDirector.hpp"
#include "clips/Diz77ClipInfo.hpp"
#include "desktopplay/MacDirectCapabilities.hpp"
#include "desktopplay/MacSystemAudioMeter.hpp"
#include "stage/Diz77ClipStage.hpp"
#include "wellness/MacIdleMonitor.hpp"
#include "world/ClipSteps.hpp"
#include "world/WorldHub.hpp"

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

// The world keeps the capabilities, which every desktop play reads, and hands over the meter.
void Reactions::attachAudioReactions(MacSystemAudioMeter& meter, MacDirectCapabilities& capabilities) {
    directAudioMeter_ = &meter;
    audioSwitchSubscription_ = capabilities.audioReactEnabled().subscribe([this, life = hub_.lifetime()](const bool&) {
        if (const auto held = life.lock()) hub_.refreshExecutionPowerState();
    });
    // The backend looks at the sound server in the background: once it finds one (or loses
    // it) the monitors are weighed again on the main actor.
    meter.setSupportObserver([this, &loop = hub_.services().runLoop, life = hub_.lifetime()] {
        loop.post([this, life] {
            if (const auto held = life.lock()) hub_.refreshExecutionPowerState();
        });
    });
}

bool Reactions::audioReactEnabled() const {
    const MacDirectCapabilities* capabilities = hub_.directCapabilities();
    return capabilities && capabilities->audioReactEnabled().value();
}

bool Reactions::isAudioMeterSupported() { return directAudioMeter_ && directAudioMeter_->isSupported(); }

void Reactions::startAudioPoll() {
    if (audioPollTimer_.active()) return;
    const double t = hub_.now();
    if (t < hub_.audioTapRetryBlockedUntil()) return;
    if (!directAudioMeter_) {
        hub_.setAudioTapRetryBlockedUntil(t + kAudioRetryBlockSeconds);
        return;
    }
    MacSystemAudioMeter& meter = *directAudioMeter_;
    {
        auto held = meter.lockLifecycle();
        if (!meter.isRunning()) {
            if (!meter.isSupported()) {
                meter.setSample({});
                held.unlock();
                hub_.setAudioTapRetryBlockedUntil(t + kAudioRetryBlockSeconds);
                return;
            }
            const bool started = meter.start(held);
            held.unlock();
            if (!started) {
                hub_.setAudioTapRetryBlockedUntil(t + kAudioRetryBlockSeconds);
                return;
            }
        }
    }
    hub_.setAudioTapRetryBlockedUntil(0);
    lastAudioPollAt_ = t;
    audioPollTimer_ = hub_.services().runLoop.scheduleRepeating(kAudioPollSeconds, weakly([this] { audioPollTick(); }),
                                                                kAudioPollToleranceSeconds);
}

void Reactions::stopAudioReactions() {
    audioPollTimer_.cancel();
    if (directAudioMeter_) {
        auto held = directAudioMeter_->lockLifecycle();
        directAudioMeter_->stop(held);
        directAudioMeter_->setSample({});
    }
    audioReactionPlanner_ = MacAudioReactionPlanner{};
    hub_.setDirectAudioSwayTilt(0);
}

void Reactions::audioPollTick() {
    if (audioDemoTask_.active()) return;
    const MacIdleMonitor& idle = hub_.idleMonitor();
    const bool mayRun = audioReactEnabled() && isAudioMeterSupported() && hub_.isPetHere() &&
                        !hub_.isPlaygroundHidden() && !idle.isScreenAsleep().value() &&
                        !idle.isScreenLocked().value() && !hub_.isReduceMotion();
    if (!mayRun || !directAudioMeter_) {
        stopAudioReactions();
        return;
    }
    const double t = hub_.now();
    const double dt = std::clamp(t - lastAudioPollAt_, kAudioMinStepSeconds, kAudioMaxStepSeconds);
    lastAudioPollAt_ = t;
    const double sampledAt = hub_.now();
    const MacSystemAudioMeter::Sample sample = directAudioMeter_->sample();
    const bool fresh =
        sample.lastSampleUptime > 0 && sampledAt - sample.lastSampleUptime < kAudioSampleMaxAgeSeconds;
    const double level = fresh ? sample.peak01 : 0.0;
    applyAudioReaction(audioReactionPlanner_.update(level, t, dt));
}

void Reactions::applyAudioReaction(const MacAudioReactionOutput& output) {
    const double tilt = hub_.directAudioSwayTiltDegrees().value();
    switch (output.kind) {
        case MacAudioReactionKind::none:
            // The planner's tilt decaying after the music stopped.
            if (std::abs(output.swayTiltDegrees) <= kSwayRestDegrees) {
                hub_.setDirectAudioSwayTilt(0);
            } else if (std::abs(tilt - output.swayTiltDegrees) >= kSwayPublishStepDegrees) {
                hub_.setDirectAudioSwayTilt(output.swayTiltDegrees);
            }
            return;
        case MacAudioReactionKind::rhythmSway: {
            // Resting in place: a perch, a ground pause or a row perch.
            const PlaygroundLocomotionState& locomotion = hub_.locomotion();
            const bool sways = hub_.isPerchedAtRest() && hub_.director().presence().value() != PelkoPresence::dozing &&
                               !hub_.isWandActive() && !locomotion.leap && !locomotion.groundWalk;
            if (!sways) {
                hub_.setDirectAudioSwayTilt(0);
                return;
            }
            const double target = std::clamp(output.swayTiltDegrees, -kSwayMaxDegrees, kSwayMaxDegrees);
            if (std::abs(target - tilt) >= kSwayPublishStepDegrees) {
                // A tilt at rest that starts moving: the pet begins to sway to the music.
                if (tilt == 0) logLine("audio: sway start");
                hub_.setDirectAudioSwayTilt(target);
            }
            return;
        }
        case MacAudioReactionKind::startleSpike: playAudioStartle(); return;
    }
}

void Reactions::playAudioStartle() {
    hub_.setDirectAudioSwayTilt(0);
    if (!hub_.isPerchedAtRest() || hub_.isPetPointerDown() || hub_.isWandActive()) return;
    // A loud spike wakes the pet.
    CharacterDirector& director = hub_.director();
    if (director.presence().value() == PelkoPresence::dozing) director.setPresence(PelkoPresence::awake);
    if (hub_.canPlayCatalogClips()) {
        if (const Diz77ClipInfo* clip = hub_.catalogClipInfo("act.airplane", "airplane")) {
            double rate = 1.0;
            if (clip->isV5 && clip->targetRate) {
                const double asked = *clip->targetRate;
                rate = std::isnan(asked) ? kStartleMinRate : std::clamp(asked, kStartleMinRate, kStartleMaxRate);
            }
            const Diz77ClipStep step = clipStep(clip->id, 0, std::nullopt, static_cast<float>(rate));
            // Played only when a mood plan may play now; either way the spike is dealt with.
            hub_.interruptWithClipPlan(Diz77ClipPlan::Kind::mood, {step},
                                       {.underlay = CharacterState::idle,
                                        .holdState = CharacterState::angry,
                                        .endsInSit = true,
                                        .holdsLastFrame = false},
                                       SeamlessInterruptPriority::user);
            return;
        }
    }
    // Without the act the pet bumps as against glass (the director shows it for 0.5 s).
    director.send(CharacterEvent::simple(CharacterEvent::Kind::glassBump));
}

}  // namespace nappaw
