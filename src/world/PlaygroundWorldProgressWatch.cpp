// The progress-bar watch: the hub's ambient scan of the front windows, the start from a bar
// that is really moving, the rescans twice a second, and the per-frame step that brings the
// pet under the bar's filling edge and acts out the tracker's decisions.
//
// Bars are told apart by their element hash (process, window and the bar's frame), not by
// their window: two still bars of one window never add up to one "rising" bar, and a
// rescan keeps following the bar the pet watches.
#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "base/Log.hpp"
#include "characters/CharacterDirector.hpp"
#include "stage/Diz77ClipStage.hpp"
#include "world/DirectProgressWatchSession.hpp"

namespace nappaw {

namespace {

using ProgKind = PlaygroundActivity::Kind;
using ProgPhase = DirectProgressWatchSession::Phase;
using ProgLeg = PlaygroundMoveLeg;
using ProgFamilyKind = DirectPlayFamilyKind;

constexpr std::size_t kProgCandidateWindows = 3;
constexpr double kProgRescanSeconds = 0.5;
constexpr double kProgOnFloorPt = 14;
constexpr double kProgWalkArrivalPt = 10;
constexpr double kProgFallbackArrivalPt = 8;
constexpr double kProgFallbackSpeed = 220;  // pt/s when no ground walk starts
constexpr double kProgPawSeconds = 0.9;
// A refused paw clip is asked again each frame for this long (the sit-down before it included).
constexpr double kProgPawRetrySeconds = 3.0;
constexpr double kProgCelebrateSeconds = 1.8;
constexpr double kProgWalkMarginPt = 64;
constexpr double kProgWalkMarginBodies = 0.65;
constexpr double kProgClipMinRate = 0.8;
constexpr double kProgClipMaxRate = 2.5;

MacProgressBarSample progSampleOf(const MacDirectProgressBar& bar) {
    return {.left = bar.playgroundRect.minX(),
            .top = bar.playgroundRect.minY(),
            .width = bar.playgroundRect.width(),
            .height = bar.playgroundRect.height(),
            .normalizedValue = bar.normalizedValue,
            .windowID = static_cast<std::int64_t>(bar.windowID)};
}

// Distance between the centres of a bar and the last sample.
double progDistance(const MacDirectProgressBar& bar, const MacProgressBarSample& sample) {
    const double dx = bar.playgroundRect.midX() - (sample.left + sample.width / 2);
    const double dy = bar.playgroundRect.midY() - (sample.top + sample.height / 2);
    const double d = std::hypot(dx, dy);
    return std::isfinite(d) ? d : std::numeric_limits<double>::infinity();
}

}  // namespace

std::string_view caseName(DirectProgressWatchSession::Phase phase) {
    switch (phase) {
        case ProgPhase::hopToFloor: return "hopToFloor";
        case ProgPhase::walking: return "walking";
        case ProgPhase::watching: return "watching";
        case ProgPhase::pawing: return "pawing";
        case ProgPhase::celebrating: return "celebrating";
    }
    return "watching";
}

// The world owns the hub that owns this family, so the reference never dangles.
class PlaygroundWorldProgressWatchFamily final : public DirectPlayFamily {
public:
    explicit PlaygroundWorldProgressWatchFamily(PlaygroundWorld& world) : world_(world) {}

    bool start(double, const std::optional<DirectPlayWindowTarget>&) override { return world_.scanForProgressWatch(); }
    bool scanInFlight() const override { return world_.progressWatchScanPending(); }
    // The hub has advanced the generation already.
    void cancel(bool sessionToo) override { world_.progressWatchFamilyCancel(sessionToo); }
    void activityLeft() override { world_.progressWatchFamilyCancel(true); }

private:
    PlaygroundWorld& world_;
};

void PlaygroundWorld::registerProgressWatchFamily() {
    progressWatchState();
    directPlayFamilies_.set(ProgFamilyKind::progressWatch, std::make_unique<PlaygroundWorldProgressWatchFamily>(*this));
}

PlaygroundWorld::ProgressWatchState& PlaygroundWorld::progressWatchState() {
    if (!progressWatch_) progressWatch_ = std::make_shared<ProgressWatchState>();
    return *progressWatch_;
}

const DirectProgressWatchSession* PlaygroundWorld::progressWatchSession() const {
    return progressWatch_ && progressWatch_->session ? &*progressWatch_->session : nullptr;
}

MacProgressBarTracker& PlaygroundWorld::progressBarTracker() { return progressWatchState().tracker; }

double PlaygroundWorld::progressWatchLastStepAt() const { return progressWatch_ ? progressWatch_->lastStepAt : 0; }

bool PlaygroundWorld::progressWatchScanPending() const {
    return progressWatch_ && progressWatch_->scanTask.has_value();
}

void PlaygroundWorld::setProgressBarScan(DirectProgressBarScan scan) { progressWatchState().scan = std::move(scan); }

void PlaygroundWorld::progressWatchFamilyCancel(bool sessionToo) {
    ProgressWatchState& state = progressWatchState();
    state.scanTask.reset();
    if (!sessionToo) return;
    if (state.session) logLine("progress watch: end cancelled");
    state.session.reset();
    state.tracker.reset();
}

void PlaygroundWorld::runProgressBarScan(std::vector<MacDirectProgressCandidate> candidates,
                                         std::function<void(std::vector<MacDirectProgressBar>)> done) {
    const PlaygroundQuartzSpace space = quartzSpace();
    ProgressWatchState& state = progressWatchState();
    if (state.scan.scan) {
        state.scan.scan(std::move(candidates), space, std::move(done));
    } else if (desktopScanner_) {
        desktopScanner_->scanTopWindowsProgressBars(std::move(candidates), space, std::move(done));
    } else {
        // No scanner attached: nothing is found.
        done({});
    }
}

bool PlaygroundWorld::scanForProgressWatch() {
    std::vector<DirectPlayWindowTarget> windows = visibleWindows(false);
    if (windows.empty()) return false;
    std::vector<MacDirectProgressCandidate> candidates;
    for (std::size_t i = 0; i < windows.size() && i < kProgCandidateWindows; ++i) {
        candidates.push_back({.ownerPID = windows[i].ownerPID,
                              .windowID = windows[i].windowID,
                              .quartzRect = windows[i].screenRect,
                              .frameExtents = windowFrameExtents(windows[i].windowID)});
    }
    const std::uint64_t generation = directPlayFamilies_.nextGeneration(ProgFamilyKind::progressWatch);
    progressWatchState().scanTask = generation;
    std::weak_ptr<PlaygroundWorld> weak = weak_from_this();
    runProgressBarScan(std::move(candidates),
                       [weak, generation, windows = std::move(windows)](std::vector<MacDirectProgressBar> bars) mutable {
                           if (auto self = weak.lock()) {
                               self->startProgressWatchFromScan(std::move(bars), generation, std::move(windows));
                           }
                       });
    return true;
}

void PlaygroundWorld::startProgressWatchFromScan(std::vector<MacDirectProgressBar> bars, std::uint64_t generation,
                                                 std::vector<DirectPlayWindowTarget> windows) {
    ProgressWatchState& state = progressWatchState();
    // A newer scan or a cancellation came in between.
    if (state.scanTask != generation || directPlayFamilies_.generation(ProgFamilyKind::progressWatch) != generation) {
        return;
    }
    state.scanTask.reset();
    if (!directPlayGate(false)) return;
    if (bars.empty()) return;

    const double t = now();
    const MacDirectProgressBar* chosen = nullptr;
    for (const MacDirectProgressBar& bar : bars) {
        // Each bar on its own: two still bars of one window never read as one rising bar.
        if (state.tracker.observe(bar.elementHash, bar.normalizedValue, t)) {
            chosen = &bar;
            break;
        }
    }
    if (!chosen) return;
    const auto window = std::find_if(windows.begin(), windows.end(), [&](const DirectPlayWindowTarget& w) {
        return w.windowID == chosen->windowID;
    });
    if (window == windows.end()) return;
    const MacDirectProgressBar bar = *chosen;
    const DirectPlayWindowTarget target = *window;

    // Ending the window motion suspends the desktop plays (advancing this play's generation
    // once more): the session takes the generation that holds afterwards.
    resetWindowMotion(false);
    director_->setPresence(PelkoPresence::awake);
    ProgressWatchState& fresh = progressWatchState();
    fresh.tracker.reset();

    const double y = locomotion_.pendingGuidedHandoffTarget ? locomotion_.pendingGuidedHandoffTarget->y
                                                            : petPos_.value().y;
    DirectProgressWatchSession session;
    session.ownerPID = bar.ownerPID;
    session.windowID = bar.windowID;
    session.windowQuartzRect = target.screenRect;
    session.windowFrameExtents = windowFrameExtents(target.windowID);
    session.elementHash = bar.elementHash;
    session.lastSample = progSampleOf(bar);
    session.lastScanAt = t;
    session.isScanning = false;
    session.phase = std::abs(y - floorY()) <= kProgOnFloorPt ? ProgPhase::watching : ProgPhase::hopToFloor;
    session.targetWalkX = petPos_.value().x;
    session.generation = directPlayFamilies_.generation(ProgFamilyKind::progressWatch);
    fresh.session = session;
    logLine("progress watch: start window=" + std::to_string(bar.windowID) +
            " value=" + std::to_string(static_cast<int>(std::lround(bar.normalizedValue * 100))));

    setActivity(ProgKind::progressWatch);
    kickMotionLoop();
}

void PlaygroundWorld::startProgressWatchRescan(const DirectProgressWatchSession& session) {
    const std::uint64_t generation = session.generation;
    std::weak_ptr<PlaygroundWorld> weak = weak_from_this();
    runProgressBarScan({{.ownerPID = session.ownerPID,
                         .windowID = session.windowID,
                         .quartzRect = session.windowQuartzRect,
                         .frameExtents = session.windowFrameExtents}},
                       [weak, generation](std::vector<MacDirectProgressBar> bars) {
                           if (auto self = weak.lock()) self->finishProgressWatchRescan(std::move(bars), generation);
                       });
}

void PlaygroundWorld::finishProgressWatchRescan(std::vector<MacDirectProgressBar> bars, std::uint64_t generation) {
    ProgressWatchState& state = progressWatchState();
    if (!state.session || state.session->generation != generation) return;
    DirectProgressWatchSession& session = *state.session;
    if (!bars.empty()) {
        // The bar being watched; when it moved or resized (its hash changed), the window's
        // bar nearest the last sample; only when the window shows none, the first bar.
        const MacDirectProgressBar* taken = nullptr;
        for (const MacDirectProgressBar& bar : bars) {
            if (bar.elementHash == session.elementHash) {
                taken = &bar;
                break;
            }
        }
        if (!taken) {
            double best = std::numeric_limits<double>::infinity();
            for (const MacDirectProgressBar& bar : bars) {
                if (bar.windowID != session.windowID) continue;
                const double d = progDistance(bar, session.lastSample);
                if (!taken || d < best) {
                    best = d;
                    taken = &bar;
                }
            }
        }
        if (!taken) taken = &bars.front();
        session.elementHash = taken->elementHash;
        session.lastSample = progSampleOf(*taken);
        session.isScanning = false;
        return;
    }
    // No bar: the tracker decides whether the watched bar is lost.
    const MacProgressBarDecision decision =
        state.tracker.decide(std::nullopt, petPos_.value().x, petSize(), now());
    if (decision.action == MacProgressBarAction::giveUp) {
        endProgressWatch("lost");
        return;
    }
    session.isScanning = false;
}

void PlaygroundWorld::endProgressWatch(std::string_view reason) {
    if (progressWatch_ && progressWatch_->session) {
        logLine("progress watch: end " + std::string(reason));
        progressWatch_->session.reset();
    }
    setActivity(ProgKind::returningToTree);
}

void PlaygroundWorld::stepProgressWatch(double dt, double now) {
    ProgressWatchState& state = progressWatchState();
    state.lastStepAt = now;
    if (!state.session) {
        setActivity(ProgKind::returningToTree);
        return;
    }
    DirectProgressWatchSession session = *state.session;
    if (!session.isScanning && now - session.lastScanAt >= kProgRescanSeconds && session.phase != ProgPhase::celebrating) {
        session.lastScanAt = now;
        session.isScanning = true;
        state.session = session;
        startProgressWatchRescan(session);
        return;
    }
    switch (session.phase) {
        case ProgPhase::hopToFloor: stepProgressHopToFloor(std::move(session), dt); return;
        case ProgPhase::walking: stepProgressWalking(std::move(session), dt, now); return;
        case ProgPhase::watching: stepProgressWatching(std::move(session), now); return;
        case ProgPhase::pawing:
            if (session.pawRetryUntil) {
                if (now > *session.pawRetryUntil) {
                    session.pawRetryUntil.reset();
                } else if (!clipStage_->isPlayingOrPreparing()) {
                    // The sit-down may have turned the pet round.
                    setFacingLeft(session.pawFacingLeft);
                    if (playProgressWatchClip(false)) {
                        session.pawRetryUntil.reset();
                        session.pawUntil = now + kProgPawSeconds;
                    }
                }
                state.session = session;
            }
            if (!session.pawRetryUntil && now >= session.pawUntil) {
                session.phase = ProgPhase::watching;
                state.session = session;
            }
            return;
        case ProgPhase::celebrating:
            if (now >= session.celebrateUntil) endProgressWatch("celebrated");
            return;
    }
}

void PlaygroundWorld::stepProgressHopToFloor(DirectProgressWatchSession session, double dt) {
    auto& L = locomotion_;
    const auto floorTarget = [this] {
        return Point{floorSpotBesideFurniture(false, false, petPos_.value()).x, floorY()};
    };
    if (!L.moveLeg) {
        const Point target = floorTarget();
        const bool started = startJump(false, std::nullopt, [target]() -> std::optional<Point> { return target; });
        L.moveLeg = started ? ProgLeg::leap : ProgLeg::fallback;
    }
    bool placeNow = *L.moveLeg != ProgLeg::leap;
    if (!placeNow) {
        switch (stepLeap(dt)) {
            case LeapStepResult::flying: return;
            case LeapStepResult::stopped: placeNow = true; break;
            case LeapStepResult::arrived: break;
        }
    }
    if (placeNow) setPetPos(floorTarget());
    L.moveLeg.reset();
    // The leap's landing may have run code that ended or replaced the session.
    ProgressWatchState& state = progressWatchState();
    if (!state.session || state.session->generation != session.generation) return;
    state.session->phase = ProgPhase::watching;
}

void PlaygroundWorld::stepProgressWalking(DirectProgressWatchSession session, double dt, double now) {
    auto& L = locomotion_;
    ProgressWatchState& state = progressWatchState();
    const double target = session.targetWalkX;
    const auto arrive = [&] {
        L.moveLeg.reset();
        // A finished walk holds its standing loop until something replaces it; the watch's
        // paw and celebration are that something, and a walk left set would count as moving
        // and have them refused.
        L.groundWalk.reset();
        if (!state.session || state.session->generation != session.generation) return;
        state.session->phase = ProgPhase::watching;
    };
    const Point p = petPos_.value();
    // A walk under way is stepped to its end (it slows and sits down on its own), not cut
    // short when it passes close to its target.
    const bool walkUnderWay = L.moveLeg == ProgLeg::walk && L.groundWalk;
    if (!walkUnderWay && std::abs(p.x - target) <= kProgWalkArrivalPt) {
        setPetPos({target, floorY()});
        arrive();
        return;
    }
    if (!L.moveLeg) L.moveLeg = startGroundWalk({.targetX = target}) ? ProgLeg::walk : ProgLeg::fallback;
    if (*L.moveLeg == ProgLeg::walk) {
        switch (stepGroundWalk(now)) {
            case GroundWalkStep::running: return;
            case GroundWalkStep::gone: L.moveLeg = ProgLeg::fallback; return;
            case GroundWalkStep::finished: break;
        }
        setPetPos({petPos_.value().x, floorY()});
        arrive();
        return;
    }
    // The fallback walk: straight along the floor.
    setFacingLeft(target < p.x);
    const double remaining = std::abs(target - p.x);
    const double move = std::min(kProgFallbackSpeed * std::max(dt, 0.0), remaining);
    const double x = p.x + (target < p.x ? -move : move);
    setPetPos({x, floorY()});
    if (std::abs(target - x) <= kProgFallbackArrivalPt) {
        setPetPos({target, floorY()});
        arrive();
    }
}

void PlaygroundWorld::stepProgressWatching(DirectProgressWatchSession session, double now) {
    ProgressWatchState& state = progressWatchState();
    const double body = petSize();
    const MacProgressBarDecision decision = state.tracker.decide(session.lastSample, petPos_.value().x, body, now);
    switch (decision.action) {
        case MacProgressBarAction::none: setFacingLeft(!decision.faceRight); return;
        case MacProgressBarAction::approach:
        case MacProgressBarAction::trackLeadingEdge: {
            locomotion_.moveLeg.reset();
            const double margin = std::max(kProgWalkMarginPt, kProgWalkMarginBodies * body);
            const double width = canvasSize_.value().width;
            session.targetWalkX = std::min(std::max(decision.targetX, margin), std::max(margin, width - margin));
            session.phase = ProgPhase::walking;
            state.session = session;
            return;
        }
        case MacProgressBarAction::pawLeadingEdge:
            setFacingLeft(!decision.faceRight);
            session.pawUntil = now + kProgPawSeconds;
            session.phase = ProgPhase::pawing;
            // The walk that brought the pet under the edge still shows its last clip, which an
            // ambient clip may not interrupt: the pet sits down and the paw waits for that.
            session.pawRetryUntil.reset();
            session.pawFacingLeft = !decision.faceRight;
            state.session = session;
            if (!playProgressWatchClip(false)) {
                if (state.session) state.session->pawRetryUntil = now + kProgPawRetrySeconds;
                sitDownForProgressPaw();
            }
            playHaptic(MacHapticCue::bodyTap, false);
            return;
        case MacProgressBarAction::celebrateComplete:
            setFacingLeft(!decision.faceRight);
            session.celebrateUntil = now + kProgCelebrateSeconds;
            session.phase = ProgPhase::celebrating;
            state.session = session;
            showAwakeTransient(CharacterState::happy);
            playHaptic(MacHapticCue::drinkLogged, false);
            playProgressWatchClip(true);
            return;
        case MacProgressBarAction::giveUp: endProgressWatch("stalled"); return;
    }
}

void PlaygroundWorld::sitDownForProgressPaw() {
    const auto& plan = clipStage_->activePlan();
    if (!plan || plan->kind != Diz77ClipPlan::Kind::locomotion || !clipStage_->isPlayingOrPreparing()) return;
    // A sit-down under way, or a clip that ends seated by itself (a landing): the paw waits.
    if (locomotion_.isSettlingSitDown || plan->endsInSit) return;
    playSitDown(facingLeft_.value());
}

bool PlaygroundWorld::playProgressWatchClip(bool celebration) {
    if (!canPlayCatalogClips()) return false;
    const Diz77ClipInfo* clip = nullptr;
    if (celebration) {
        clip = catalogClipInfo("idle.sit.a", "slowblink");
    } else {
        clip = catalogClipInfo("act.pat", "wp");
        if (!clip) clip = catalogClipInfo("act.pat", "pat");
    }
    if (!clip) return false;
    double rate = 1.0;
    if (clip->targetRate) {
        const double asked = *clip->targetRate;
        rate = std::isfinite(asked) ? std::clamp(asked, kProgClipMinRate, kProgClipMaxRate) : 1.0;
    }
    const Diz77ClipStep step{.clip = clip->id,
                             .startFrame = 0,
                             .endFrame = std::nullopt,
                             .loops = false,
                             .rate = static_cast<float>(rate),
                             .reverse = false};
    // A refused interrupt changes nothing else: the phase has moved on already.
    if (celebration) {
        return interruptWithClipPlan(Diz77ClipPlan::Kind::mood, {step},
                              {.underlay = CharacterState::idle,
                               .holdState = CharacterState::happy,
                               .endsInSit = true,
                               .holdsLastFrame = false},
                              SeamlessInterruptPriority::user);
    } else {
        // The walk that brought the pet here ends by holding its last pose, and a held pose
        // refuses ambient clips: the paw lets it go first.
        if (clipStage_->phase().value() == Diz77ClipStage::Phase::holding) clipStage_->releaseHold();
        return interruptWithClipPlan(Diz77ClipPlan::Kind::ambient, {step},
                              {.underlay = CharacterState::idle,
                               .holdState = std::nullopt,
                               .endsInSit = true,
                               .holdsLastFrame = false},
                              SeamlessInterruptPriority::ambient);
    }
}

}  // namespace nappaw
