// The typing companion's input: every input sample decides whether the
// pet may come to its keyboard and mouse props, feeds the companion and turns its answer into
// stage work; the sampling rate follows what the companion is doing. Also the small entry
// points others use: the forced come-over from a text row, the end of the wake-up into
// typing, the report of the next ambient action after a session and the rate-limited
// "gated" log. Times are uptime seconds.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <string>

#include "base/Log.hpp"
#include "base/RandomSource.hpp"
#include "characters/CharacterDirector.hpp"
#include "characters/PetMarkLog.hpp"
#include "characters/SkinCatalog.hpp"
#include "desktopplay/MacDirectCapabilities.hpp"
#include "platform/InputActivitySource.hpp"
#include "platform/PointerState.hpp"
#include "stage/Diz77ClipStage.hpp"
#include "wellness/MacIdleMonitor.hpp"
#include "world/PlaygroundPresence.hpp"
#include "world/WorldHub.hpp"
#include "world/tutorial/WandTutorial.hpp"
#include "world/typing/TypingCompanion.hpp"

namespace nappaw {

namespace {

using K = PlaygroundActivity::Kind;
using StagePhase = TypingCompanion::Phase;

// The same reason is logged again only after this long.
constexpr double kGateLogRepeatSeconds = 5.0;
// A come-over asked for while the monitor is stopped starts it at this interval.
constexpr double kComeOverSampleIntervalSeconds = 0.25;
// While the last key is recent the companion watches at this interval.
constexpr double kWarmSampleIntervalSeconds = 0.05;
// The cooldown is reported only while input came within this long.
constexpr double kCooldownReportInputSeconds = 1.0;
// A next-action delay longer than this is not reported.
constexpr double kNextActionReportLimitSeconds = 600.0;

const char* typingBoolText(bool value) { return value ? "true" : "false"; }

// No desktop input can be watched: the monitor of a world nobody gave a source.
class NoInputActivity final : public InputActivitySource {
public:
    bool available() const override { return false; }
    Subscription listen() override { return {}; }
    InputActivity activity() const override { return {}; }
};

// No pointer to ask: the monitor of a world built without one.
class NoPointer final : public PointerState {
public:
    bool available() const override { return false; }
    std::optional<PointerSnapshot> query() override { return std::nullopt; }
};

}  // namespace

TypingCompanion::TypingCompanion(WorldHub& hub) : hub_(hub) {}

TypingCompanion::~TypingCompanion() = default;

std::function<void()> TypingCompanion::weakly(std::function<void()> fn) const {
    return [life = hub_.lifetime(), fn = std::move(fn)] {
        if (auto world = life.lock()) fn();
    };
}

std::string TypingCompanion::typingFixed(double value, int decimals) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.*f", decimals, value);
    return buffer;
}

// MARK: - The monitor

MacTypingInputMonitor& TypingCompanion::directTypingMonitor() {
    if (!monitor_) {
        static NoInputActivity noInput;
        attachTypingInput(noInput);
    }
    return *monitor_;
}

void TypingCompanion::attachTypingInput(InputActivitySource& source) {
    if (monitor_) monitor_->stop();
    if (!typingPointer_) {
        if (hub_.services().pointer) {
            typingPointer_ = hub_.services().pointer;
        } else {
            ownTypingPointer_ = std::make_unique<NoPointer>();
            typingPointer_ = ownTypingPointer_.get();
        }
    }
    monitor_ = std::make_unique<MacTypingInputMonitor>(hub_.services().runLoop, source, *typingPointer_);
    monitor_->setOnSnapshotUpdated([this, life = hub_.lifetime()](const MacTypingInputSnapshot& sample) {
        if (auto world = life.lock()) typingWakeRoll(sample);
    });
}

void TypingCompanion::pollTypingInputForFrame() {
    MacTypingInputMonitor& monitor = directTypingMonitor();
    if (!monitor.isRunning()) return;
    const bool wanted = companion_.isActive() || companion_.forced() ||
                        hub_.activity().value().kind == K::typingCompanion || typingStepPhase_ != StagePhase::none;
    if (wanted) typingWakeRoll(monitor.sample());
}

// MARK: - The motion loop

bool TypingCompanion::typingKeepsLoopBusy() const {
    using S = MacTypingCompanion::InternalState;
    const S state = companion_.state();
    return typingStepPhase_ != Phase::none || state == S::approach || state == S::settle ||
           state == S::session || state == S::switching || state == S::leaving || companion_.forced();
}

void TypingCompanion::driveTypingMonitorWithLoop() {
    // While the companion works, the motion tick takes the typing samples, not the monitor's timer.
    using S = MacTypingCompanion::InternalState;
    const S state = companion_.state();
    if (state == S::approach || state == S::settle || state == S::session || state == S::switching ||
        state == S::leaving) {
        directTypingMonitor().setExternallyDriven(hub_.isMotionLoopRunning());
    }
}

void TypingCompanion::releaseTypingMonitor() {
    // The monitor's own timer samples again (it only restarts when the monitor runs).
    directTypingMonitor().setExternallyDriven(false);
}

// MARK: - Readiness

TypingCompanion::TypingBaseReadiness TypingCompanion::typingBaseReadiness() const {
    TypingBaseReadiness r;
    const Activity& activity = hub_.activity().value();
    r.onMac = hub_.presence().location().value() == MacPetLocation::mac;
    r.hidden = hub_.isPlaygroundHidden();
    r.wand = hub_.isWandActive();
    r.transit = activity.isTransit() || activity.kind == K::sedentaryStretchPrep;
    r.skinID = hub_.clipSkinID();
    r.enabled = isTypingSwitchOn();
    const auto& catalog = hub_.clipStage().catalog();
    const bool hasManifest = catalog && catalog->manifest.typingManifest.has_value();
    // Only the built-in cat has typing clips; without a source of desktop input the companion
    // never comes.
    r.ready = r.onMac && !r.hidden && !hub_.idleMonitor().isScreenAsleep().value() &&
              !hub_.idleMonitor().isScreenLocked().value() && !r.transit && !hub_.isReduceMotion() && !r.wand &&
              !hub_.tutorialFamily().isShowingWandTutorial().value() && !hub_.isPetPointerDown() && r.skinID == SkinCatalog::kDefaultSkinID &&
              hasManifest && monitor_ && monitor_->available();
    return r;
}

bool TypingCompanion::isTypingSwitchOn() const {
    // The switch is on until the user turns it off.
    return !hub_.directCapabilities() || hub_.directCapabilities()->typingCompanionEnabled().value();
}

bool TypingCompanion::isTypingDirectorDozing() const {
    return hub_.director().presence().value() == PelkoPresence::dozing;
}

// MARK: - The per-sample poll

void TypingCompanion::typingWakeRoll(const MacTypingInputSnapshot& sample) {
    const double t = hub_.now();
    MacTypingCompanion& companion = companion_;

    // Mouse and key activity since the previous sample (the counts only grow, wrapping).
    const std::uint64_t mouseDelta = sample.mouseEventCount - typingLastMouseEventCount_;
    const int delta = static_cast<int>(std::min<std::uint64_t>(mouseDelta, std::numeric_limits<int>::max()));
    typingLastMouseEventCount_ = sample.mouseEventCount;
    const std::uint32_t previousTick = typingPrevLayerKeyTick_;
    typingPrevLayerKeyTick_ = sample.lastKeyInputTick;

    // The layered keys hear the keys and glance at the mouse.
    if (typingLayeredActive_ && typingStepPhase_ == StagePhase::active &&
        companion.currentMode() == MacTypingMode::keys) {
        if (sample.lastKeyInputTick != previousTick && previousTick != 0) {
            const auto events = typingLayerClocks_.noteKey(typingPrevLoopPhase_ == MacTypingLoopPhase::hoverWait
                                                                ? TypingKeyContext::resumedFromHover
                                                                : TypingKeyContext::typing,
                                                            t);
            logTypingLayerEvents(events, t);
        } else if (delta != 0) {
            typingLayerClocks_.noteMouseActivity(t);
        }
    }

    const TypingBaseReadiness base = typingBaseReadiness();
    bool ready = false;
    if (base.ready) ready = base.enabled || companion.forced() || companion.isActive();

    const bool streakReady = companion.isTypingStreakReady(t) || companion.forced();
    bool placementOk = typingActivityAllowsComeOver();

    // The pet must stand on something before it may come over.
    bool airborneGateFired = false;
    const MacTypingPhase phase = companion.phase();
    if (ready && streakReady && (phase == MacTypingPhase::off || phase == MacTypingPhase::cooldown)) {
        const std::optional<std::uint32_t> row =
            typingPreserveCurrentSpot_ ? typingTrackedRowWindowID_ : std::optional<std::uint32_t>{};
        if (checkTypingGrounded(true, row).grounded) {
            typingGatedAirborneLogged_ = false;
        } else {
            logTypingGate("airborne", t);
            airborneGateFired = true;
            placementOk = false;
            if (!typingGatedAirborneLogged_) {
                typingGatedAirborneLogged_ = true;
                hub_.eventLog().append("typing: gated (airborne)");
            }
        }
    }

    // A dozing pet comes over only when forced; otherwise the wake roll below decides.
    const bool dozing = isTypingDirectorDozing();
    bool allowed = false;
    if (dozing) {
        allowed = !typingSleepWaking_ && ready && placementOk && companion.forced();
    } else {
        allowed = !typingSleepWaking_ && ready && placementOk;
    }

    MacTypingEventList events;
    if (typingStepPhase_ == StagePhase::pawsOnPlaying) {
        // The paws go on: the pointer and its buttons are ignored, the cursor stays put.
        events = companion.step(sample.lastKeyInputTick, false, false, 0, allowed, t, typingLastSafeCursorX_,
                                typingLastSafeCursorY_);
    } else {
        const Point cursor = sample.cursorScreenLocation;
        events = companion.step(sample.lastKeyInputTick, sample.isLeftMouseDown, sample.isRightMouseDown, delta,
                                allowed, t, cursor.x, cursor.y);
        typingLastSafeCursorX_ = cursor.x;
        typingLastSafeCursorY_ = cursor.y;
    }

    // One wake roll per sleep streak.
    if (ready && placementOk && dozing && !typingSleepWaking_ && companion.isSleepStreakReady(t)) {
        const double streakStart = companion.currentSleepStreakStart();
        if (!std::isnan(streakStart) && (std::isnan(typingWakeRolledStreakStart_) ||
                                         streakStart != typingWakeRolledStreakStart_)) {
            typingWakeRolledStreakStart_ = streakStart;
            const double roll = hub_.services().random.uniform(0.0, 1.0);
            const double chance = companion.params().typingWakeChance;
            if (chance > roll) {
                CategoryLogger::typing().log("typing: wakeRoll=hit (roll=" + typingFixed(roll, 2) +
                                             " < chance=" + typingFixed(chance, 2) + ")");
                typingSleepWake();
            } else {
                CategoryLogger::typing().log("typing: wakeRoll=miss (roll=" + typingFixed(roll, 2) +
                                             " >= chance=" + typingFixed(chance, 2) + ")");
                typingSleepStay();
            }
        }
    }

    if (!events.empty()) {
        handleTypingEvents(events, t);
    } else if (!companion.isActive()) {
        // Why the companion stayed away.
        const double cooldownLeft = companion.cooldownRemaining(t);
        if (companion.phase() == MacTypingPhase::cooldown && cooldownLeft > 0 &&
            companion.secondsSinceLastInput(t) < kCooldownReportInputSeconds) {
            logTypingGate("cooldown=" + typingFixed(cooldownLeft, 1) + "s", t);
        } else if (!streakReady) {
            // Nothing to report: the user is not typing enough.
        } else if (!ready) {
            logTypingGate(std::string("baseNotReady(onMac=") + typingBoolText(base.onMac) + ",hidden=" +
                              typingBoolText(base.hidden) + ",wand=" + typingBoolText(base.wand) + ",trans=" +
                              typingBoolText(base.transit) + ",skin=" + base.skinID + ",enabled=" +
                              typingBoolText(base.enabled) + ")",
                          t);
        } else if (airborneGateFired) {
            // Reported by the gate.
        } else if (placementOk && dozing && !companion.forced()) {
            logTypingGate("dozingRollMiss", t);
        } else if (!placementOk) {
            logTypingGate("blockedActivity=" + std::string(caseName(hub_.activity().value().kind)) + "(leap=" +
                              typingBoolText(hub_.locomotion().leap.has_value()) + ")",
                          t);
        }
    }

    // The sampling rate.
    MacTypingInputMonitor& monitor = directTypingMonitor();
    if (!monitor.isRunning()) return;
    if (companion.isActive() || companion.forced() || typingSleepWaking_) {
        hub_.kickMotionLoop();
        monitor.setExternallyDriven(hub_.motionLoopTicks());
    } else {
        monitor.setExternallyDriven(false);
        hub_.stopMotionLoopIfIdle();
        monitor.setSampleRate(companion.isKeyStreakWarm(t) ? kWarmSampleIntervalSeconds
                                                           : typingWatchInterval());
    }
}

double TypingCompanion::typingWatchInterval() const {
    double hz = companion_.params().typingWatchHz;
    if (!std::isfinite(hz)) hz = 4.0;
    return 1.0 / std::clamp(hz, 1.0, 60.0);
}

// MARK: - The gate log

void TypingCompanion::logTypingGate(std::string_view reason, double t) {
    if (reason == lastTypingDiagReason_ && t - lastTypingDiagLogAt_ < kGateLogRepeatSeconds) return;
    lastTypingDiagReason_ = std::string(reason);
    lastTypingDiagLogAt_ = t;
    CategoryLogger::typing().log("typing: gated (" + std::string(reason) + ")");
}

// MARK: - Forced come-over

bool TypingCompanion::requestTypingComeOver(bool preserveCurrentSpot, std::optional<std::uint32_t> rowWindowID) {
    const Activity& activity = hub_.activity().value();
    const auto& catalog = hub_.clipStage().catalog();
    if (hub_.presence().location().value() != MacPetLocation::mac || hub_.isPlaygroundHidden() || activity.isTransit() ||
        activity.kind == K::sedentaryStretchPrep || hub_.isReduceMotion() || hub_.clipSkinID() != SkinCatalog::kDefaultSkinID ||
        !catalog || !catalog->manifest.typingManifest) {
        return false;
    }
    MacTypingInputMonitor& monitor = directTypingMonitor();
    if (!monitor.available()) return false;
    if (!monitor.isRunning()) {
        typingLastMouseEventCount_ = monitor.mouseEventCount();
        monitor.start(kComeOverSampleIntervalSeconds);
    }
    if (isTypingDirectorDozing()) hub_.director().setPresence(PelkoPresence::awake);

    typingComeOverWasForced_ = true;
    typingPreserveCurrentSpot_ = preserveCurrentSpot;
    typingTrackedRowWindowID_ = preserveCurrentSpot ? rowWindowID : std::nullopt;
    companion_.forceComeOver();

    const MacTypingInputSnapshot sample = monitor.sample();
    typingWakeRoll(sample);
    if (companion_.isActive()) return true;
    if (companion_.forced()) {
        typingWakeRoll(sample);
        if (companion_.isActive()) return true;
    }
    if (hub_.activity().value().kind == K::typingCompanion) return true;

    typingPreserveCurrentSpot_ = false;
    typingTrackedRowWindowID_.reset();
    if (companion_.forced()) {
        // The force stays pending for the samples to come.
        hub_.kickMotionLoop();
    } else {
        typingComeOverWasForced_ = false;
    }
    return false;
}

// MARK: - The end of the wake-up

void TypingCompanion::finishTypingSleepWake() {
    if (!typingSleepWaking_) return;
    typingSleepWaking_ = false;
    ++typingSleepWakeGeneration_;
    hub_.director().setPresence(PelkoPresence::awake);
    hub_.eventLog().append("typing: sleep wake done -> enter typing");
    typingComeOverWasForced_ = true;
    const MacTypingPhase phase = companion_.phase();
    if (phase == MacTypingPhase::off || phase == MacTypingPhase::cooldown) companion_.forceComeOver();
    MacTypingInputMonitor& monitor = directTypingMonitor();
    if (monitor.isRunning()) typingWakeRoll(monitor.sample());
}

// MARK: - The next action after a session

void TypingCompanion::logNextTypingAction(std::string_view action, double t) {
    // The companion clears the origin either way; a delay over the limit is dropped.
    const std::optional<double> delay = companion_.takeNextActionDelay(t);
    if (!delay || *delay > kNextActionReportLimitSeconds) return;
    CategoryLogger::typing().log("typing: next-action " + std::string(action) + " after " + typingFixed(*delay, 1) +
                                 "s");
}

void TypingCompanion::logTypingSessionGap(std::string_view reason, double uptime) {
    if (!std::isfinite(uptime)) return;
    logNextTypingAction(reason, uptime);
}

}  // namespace nappaw
