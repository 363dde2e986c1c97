// The progress-bar watch: the hub's ambient scan of the front windows, the start from a bar
// that is really moving, the rescans twice a second, and the per-frame step that brings the
// pet under the bar's filling edge and acts out the tracker's decisions.
//
// Bars are told apart by their element hash (process, window and the bar's frame), not by
// their window: two still bars of one window never add up to one "rising" bar, and a
// rescan keeps following the bar the pet watches.
#include "world/desktopplays/ProgressWatch.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "base/Log.hpp"
#include "characters/CharacterDirector.hpp"
#include "clips/Diz77ClipInfo.hpp"
#include "stage/Diz77ClipStage.hpp"
#include "world/desktopplays/DirectPlayFamilies.hpp"
#include "world/ClipSteps.hpp"
#include "world/WorldHub.hpp"
#include "world/desktopplays/DirectPlayHub.hpp"
#include "world/locomotion/Leaps.hpp"
#include "world/locomotion/Walks.hpp"
#include "world/touch/Touch.hpp"
#include "world/props/Props.hpp"

namespace nappaw {

namespace {

using ProgKind = PlaygroundActivity::Kind;
using ProgPhase = ProgressWatch::Phase;
using ProgLeg = PlaygroundMoveLeg;
using GroundWalkStep = PlaygroundGroundWalkStep;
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

std::string_view caseName(ProgressWatch::Phase phase) {
    switch (phase) {
        case ProgPhase::hopToFloor: return "hopToFloor";
        case ProgPhase::walking: return "walking";
        case ProgPhase::watching: return "watching";
        case ProgPhase::pawing: return "pawing";
        case ProgPhase::celebrating: return "celebrating";
    }
    return "watching";
}

// The world owns both the desktop-play hub and this family, so the reference never dangles.
class ProgressWatch::HubEntry final : public DirectPlayFamily {
public:
    explicit HubEntry(ProgressWatch& watch) : watch_(watch) {}

    bool start(double, const std::optional<DirectPlayWindowTarget>&) override { return watch_.scanForProgressWatch(); }
    bool scanInFlight() const override { return watch_.progressWatchScanPending(); }
    // The hub has advanced the generation already.
    void cancel(bool sessionToo) override { watch_.progressWatchFamilyCancel(sessionToo); }
    void activityLeft() override { watch_.progressWatchFamilyCancel(true); }

private:
    ProgressWatch& watch_;
};

ProgressWatch::ProgressWatch(WorldHub& hub) : hub_(hub) {}

ProgressWatch::~ProgressWatch() = default;

void ProgressWatch::registerProgressWatchFamily() {
    hub_.directPlayHubFamily().directPlayFamilies().set(ProgFamilyKind::progressWatch, std::make_unique<HubEntry>(*this));
}

void ProgressWatch::progressWatchFamilyCancel(bool sessionToo) {
    scanTask_.reset();
    if (!sessionToo) return;
    if (session_) logLine("progress watch: end cancelled");
    session_.reset();
    tracker_.reset();
}

void ProgressWatch::runProgressBarScan(std::vector<MacDirectProgressCandidate> candidates,
                                       std::function<void(std::vector<MacDirectProgressBar>)> done) {
    const PlaygroundQuartzSpace space = hub_.quartzSpace();
    if (scan_.scan) {
        scan_.scan(std::move(candidates), space, std::move(done));
    } else if (MacAXDesktopScanner* scanner = hub_.directPlayHubFamily().desktopScanner()) {
        scanner->scanTopWindowsProgressBars(std::move(candidates), space, std::move(done));
    } else {
        // No scanner attached: nothing is found.
        done({});
    }
}

bool ProgressWatch::scanForProgressWatch() {
    std::vector<DirectPlayWindowTarget> windows = hub_.directPlayHubFamily().visibleWindows(false);
    if (windows.empty()) return false;
    std::vector<MacDirectProgressCandidate> candidates;
    for (std::size_t i = 0; i < windows.size() && i < kProgCandidateWindows; ++i) {
        candidates.push_back({.ownerPID = windows[i].ownerPID,
                              .windowID = windows[i].windowID,
                              .quartzRect = windows[i].screenRect,
                              .frameExtents = hub_.directPlayHubFamily().windowFrameExtents(windows[i].windowID)});
    }
    const std::uint64_t generation = hub_.directPlayHubFamily().directPlayFamilies().nextGeneration(ProgFamilyKind::progressWatch);
    scanTask_ = generation;
    // The world owns this family: while the world lives, so does the family.
    std::weak_ptr<const void> world = hub_.lifetime();
    runProgressBarScan(std::move(candidates), [this, world, generation, windows = std::move(windows)](
                                                  std::vector<MacDirectProgressBar> bars) mutable {
        if (auto alive = world.lock()) startProgressWatchFromScan(std::move(bars), generation, std::move(windows));
    });
    return true;
}

void ProgressWatch::startProgressWatchFromScan(std::vector<MacDirectProgressBar> bars, std::uint64_t generation,
                                               std::vector<DirectPlayWindowTarget> windows) {
    // A newer scan or a cancellation came in between.
    if (scanTask_ != generation || hub_.directPlayHubFamily().directPlayFamilies().generation(ProgFamilyKind::progressWatch) != generation) {
        return;
    }
    scanTask_.reset();
    if (!hub_.directPlayHubFamily().directPlayGate(false)) return;
    if (bars.empty()) return;

    const double t = hub_.now();
    const MacDirectProgressBar* chosen = nullptr;
    for (const MacDirectProgressBar& bar : bars) {
        // Each bar on its own: two still bars of one window never read as one rising bar.
        if (tracker_.observe(bar.elementHash, bar.normalizedValue, t)) {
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
    hub_.resetWindowMotion(false);
    hub_.director().setPresence(PelkoPresence::awake);
    tracker_.reset();

    const auto& handoff = hub_.locomotion().pendingGuidedHandoffTarget;
    const double y = handoff ? handoff->y : hub_.petPos().value().y;
    Session session;
    session.ownerPID = bar.ownerPID;
    session.windowID = bar.windowID;
    session.windowQuartzRect = target.screenRect;
    session.windowFrameExtents = hub_.directPlayHubFamily().windowFrameExtents(target.windowID);
    session.elementHash = bar.elementHash;
    session.lastSample = progSampleOf(bar);
    session.lastScanAt = t;
    session.isScanning = false;
    session.phase = std::abs(y - hub_.floorY()) <= kProgOnFloorPt ? ProgPhase::watching : ProgPhase::hopToFloor;
    session.targetWalkX = hub_.petPos().value().x;
    session.generation = hub_.directPlayHubFamily().directPlayFamilies().generation(ProgFamilyKind::progressWatch);
    session_ = session;
    logLine("progress watch: start window=" + std::to_string(bar.windowID) +
            " value=" + std::to_string(static_cast<int>(std::lround(bar.normalizedValue * 100))));

    hub_.setActivity(ProgKind::progressWatch);
    hub_.kickMotionLoop();
}

void ProgressWatch::startProgressWatchRescan(const Session& session) {
    const std::uint64_t generation = session.generation;
    std::weak_ptr<const void> world = hub_.lifetime();
    runProgressBarScan({{.ownerPID = session.ownerPID,
                         .windowID = session.windowID,
                         .quartzRect = session.windowQuartzRect,
                         .frameExtents = session.windowFrameExtents}},
                       [this, world, generation](std::vector<MacDirectProgressBar> bars) {
                           if (auto alive = world.lock()) finishProgressWatchRescan(std::move(bars), generation);
                       });
}

void ProgressWatch::finishProgressWatchRescan(std::vector<MacDirectProgressBar> bars, std::uint64_t generation) {
    if (!session_ || session_->generation != generation) return;
    Session& session = *session_;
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
        tracker_.decide(std::nullopt, hub_.petPos().value().x, hub_.petSize(), hub_.now());
    if (decision.action == MacProgressBarAction::giveUp) {
        endProgressWatch("lost");
        return;
    }
    session.isScanning = false;
}

void ProgressWatch::endProgressWatch(std::string_view reason) {
    if (session_) {
        logLine("progress watch: end " + std::string(reason));
        session_.reset();
    }
    hub_.setActivity(ProgKind::returningToTree);
}

void ProgressWatch::stepProgressWatch(double dt, double now) {
    lastStepAt_ = now;
    if (!session_) {
        hub_.setActivity(ProgKind::returningToTree);
        return;
    }
    Session session = *session_;
    if (!session.isScanning && now - session.lastScanAt >= kProgRescanSeconds && session.phase != ProgPhase::celebrating) {
        session.lastScanAt = now;
        session.isScanning = true;
        session_ = session;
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
                } else if (!hub_.clipStage().isPlayingOrPreparing()) {
                    // The sit-down may have turned the pet round.
                    hub_.setFacingLeft(session.pawFacingLeft);
                    if (playProgressWatchClip(false)) {
                        session.pawRetryUntil.reset();
                        session.pawUntil = now + kProgPawSeconds;
                    }
                }
                session_ = session;
            }
            if (!session.pawRetryUntil && now >= session.pawUntil) {
                session.phase = ProgPhase::watching;
                session_ = session;
            }
            return;
        case ProgPhase::celebrating:
            if (now >= session.celebrateUntil) endProgressWatch("celebrated");
            return;
    }
}

void ProgressWatch::stepProgressHopToFloor(Session session, double dt) {
    auto& L = hub_.locomotion();
    const auto floorTarget = [this] { return hub_.propsFamily().floorPointBesideFurniture(); };
    if (!L.moveLeg) {
        const Point target = floorTarget();
        const bool started = hub_.leapsFamily().startLeapTo(target);
        L.moveLeg = started ? ProgLeg::leap : ProgLeg::fallback;
    }
    bool placeNow = *L.moveLeg != ProgLeg::leap;
    if (!placeNow) {
        switch (hub_.leapsFamily().stepLeap(dt)) {
            case LeapStepResult::flying: return;
            case LeapStepResult::stopped: placeNow = true; break;
            case LeapStepResult::arrived: break;
        }
    }
    if (placeNow) hub_.setPetPos(floorTarget());
    L.moveLeg.reset();
    // The leap's landing may have run code that ended or replaced the session.
    if (!session_ || session_->generation != session.generation) return;
    session_->phase = ProgPhase::watching;
}

void ProgressWatch::stepProgressWalking(Session session, double dt, double now) {
    auto& L = hub_.locomotion();
    const double target = session.targetWalkX;
    const auto arrive = [&] {
        L.moveLeg.reset();
        // A finished walk holds its standing loop until something replaces it; the watch's
        // paw and celebration are that something, and a walk left set would count as moving
        // and have them refused.
        L.groundWalk.reset();
        if (!session_ || session_->generation != session.generation) return;
        session_->phase = ProgPhase::watching;
    };
    const Point p = hub_.petPos().value();
    // A walk under way is stepped to its end (it slows and sits down on its own), not cut
    // short when it passes close to its target.
    const bool walkUnderWay = L.moveLeg == ProgLeg::walk && L.groundWalk;
    if (!walkUnderWay && std::abs(p.x - target) <= kProgWalkArrivalPt) {
        hub_.setPetPos({target, hub_.floorY()});
        arrive();
        return;
    }
    if (!L.moveLeg) {
        L.moveLeg = hub_.walksFamily().startGroundWalk({.targetX = target}) ? ProgLeg::walk : ProgLeg::fallback;
    }
    if (*L.moveLeg == ProgLeg::walk) {
        switch (hub_.walksFamily().stepGroundWalk(now)) {
            case GroundWalkStep::running: return;
            case GroundWalkStep::gone: L.moveLeg = ProgLeg::fallback; return;
            case GroundWalkStep::finished: break;
        }
        hub_.setPetPos({hub_.petPos().value().x, hub_.floorY()});
        arrive();
        return;
    }
    // The fallback walk: straight along the floor.
    hub_.setFacingLeft(target < p.x);
    const double remaining = std::abs(target - p.x);
    const double move = std::min(kProgFallbackSpeed * std::max(dt, 0.0), remaining);
    const double x = p.x + (target < p.x ? -move : move);
    hub_.setPetPos({x, hub_.floorY()});
    if (std::abs(target - x) <= kProgFallbackArrivalPt) {
        hub_.setPetPos({target, hub_.floorY()});
        arrive();
    }
}

void ProgressWatch::stepProgressWatching(Session session, double now) {
    const double body = hub_.petSize();
    const MacProgressBarDecision decision = tracker_.decide(session.lastSample, hub_.petPos().value().x, body, now);
    switch (decision.action) {
        case MacProgressBarAction::none: hub_.setFacingLeft(!decision.faceRight); return;
        case MacProgressBarAction::approach:
        case MacProgressBarAction::trackLeadingEdge: {
            hub_.locomotion().moveLeg.reset();
            const double margin = std::max(kProgWalkMarginPt, kProgWalkMarginBodies * body);
            const double width = hub_.canvasSize().value().width;
            session.targetWalkX = std::min(std::max(decision.targetX, margin), std::max(margin, width - margin));
            session.phase = ProgPhase::walking;
            session_ = session;
            return;
        }
        case MacProgressBarAction::pawLeadingEdge:
            hub_.setFacingLeft(!decision.faceRight);
            session.pawUntil = now + kProgPawSeconds;
            session.phase = ProgPhase::pawing;
            // The walk that brought the pet under the edge still shows its last clip, which an
            // ambient clip may not interrupt: the pet sits down and the paw waits for that.
            session.pawRetryUntil.reset();
            session.pawFacingLeft = !decision.faceRight;
            session_ = session;
            if (!playProgressWatchClip(false)) {
                if (session_) session_->pawRetryUntil = now + kProgPawRetrySeconds;
                sitDownForProgressPaw();
            }
            hub_.playHaptic(MacHapticCue::bodyTap, false);
            return;
        case MacProgressBarAction::celebrateComplete:
            hub_.setFacingLeft(!decision.faceRight);
            session.celebrateUntil = now + kProgCelebrateSeconds;
            session.phase = ProgPhase::celebrating;
            session_ = session;
            hub_.touchFamily().showAwakeTransient(CharacterState::happy);
            hub_.playHaptic(MacHapticCue::drinkLogged, false);
            playProgressWatchClip(true);
            return;
        case MacProgressBarAction::giveUp: endProgressWatch("stalled"); return;
    }
}

void ProgressWatch::sitDownForProgressPaw() {
    const auto& plan = hub_.clipStage().activePlan();
    if (!plan || plan->kind != Diz77ClipPlan::Kind::locomotion || !hub_.clipStage().isPlayingOrPreparing()) return;
    // A sit-down under way, or a clip that ends seated by itself (a landing): the paw waits.
    if (hub_.locomotion().isSettlingSitDown || plan->endsInSit) return;
    hub_.walksFamily().playSitDown(hub_.facingLeft().value());
}

bool ProgressWatch::playProgressWatchClip(bool celebration) {
    if (!hub_.canPlayCatalogClips()) return false;
    const Diz77ClipInfo* clip = nullptr;
    if (celebration) {
        clip = hub_.catalogClipInfo("idle.sit.a", "slowblink");
    } else {
        clip = hub_.catalogClipInfo("act.pat", "wp");
        if (!clip) clip = hub_.catalogClipInfo("act.pat", "pat");
    }
    if (!clip) return false;
    double rate = 1.0;
    if (clip->targetRate) {
        const double asked = *clip->targetRate;
        rate = std::isfinite(asked) ? std::clamp(asked, kProgClipMinRate, kProgClipMaxRate) : 1.0;
    }
    const Diz77ClipStep step = clipStep(clip->id, 0, std::nullopt, static_cast<float>(rate));
    // A refused interrupt changes nothing else: the phase has moved on already.
    if (celebration) {
        return hub_.interruptWithClipPlan(Diz77ClipPlan::Kind::mood, {step},
                                          {.underlay = CharacterState::idle,
                                           .holdState = CharacterState::happy,
                                           .endsInSit = true,
                                           .holdsLastFrame = false},
                                          SeamlessInterruptPriority::user);
    } else {
        // The walk that brought the pet here ends by holding its last pose, and a held pose
        // refuses ambient clips: the paw lets it go first.
        if (hub_.clipStage().phase().value() == Diz77ClipStage::Phase::holding) hub_.clipStage().releaseHold();
        return hub_.interruptWithClipPlan(Diz77ClipPlan::Kind::ambient, {step},
                                          {.underlay = CharacterState::idle,
                                           .holdState = std::nullopt,
                                           .endsInSit = true,
                                           .holdsLastFrame = false},
                                          SeamlessInterruptPriority::ambient);
    }
}

}  // namespace nappaw
