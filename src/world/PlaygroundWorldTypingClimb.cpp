// The typing climb: when the typing companion comes to the keyboard, the pet may climb the
// front application's window over its text rows toward the top instead, and the companion
// takes the pet from where the climb lands. Whatever keeps the climb from going on gives the
// pet back to the companion's ordinary come-over (or ends the typing stage when the pet
// cannot come at all).
#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/Log.hpp"
#include "desktopplay/MacDirectCapabilities.hpp"
#include "desktopplay/MacUiSteppingPlanner.hpp"
#include "desktopplay/scan/MacAXDesktopScanner.hpp"
#include "platform/ScreenProbes.hpp"
#include "wellness/MacIdleMonitor.hpp"
#include "world/PlaygroundWorld.hpp"
#include "world/desktopplays/UiStepping.hpp"
#include "world/typing/TypingCompanion.hpp"

namespace nappaw {

namespace {

using TypingClimbKind = PlaygroundActivity::Kind;
using TypingClimbState = MacTypingCompanion::InternalState;

// The front window climbed is at least this large (points); smaller ones are skipped.
constexpr double kTypingClimbMinWidth = 260;
constexpr double kTypingClimbMinHeight = 200;
// The window's top is the goal only when it stands this high above the ground (bodies).
constexpr double kTypingClimbMinTopRiseBodies = 0.95;
// Without an uncovered top span the landing keeps this far from the sides (bodies).
constexpr double kTypingClimbLandingMarginBodies = 0.55;
constexpr char kTypingClimbStartReason[] = "typing-climb-start";
constexpr char kTypingClimbAbortedReason[] = "typing-climb-aborted";

double typingClimbGroundLine(Size canvas) { return std::max(canvas.height - 14, 120.0); }

}  // namespace

// What the typing climb's scan carries from the start to the answer.
struct PlaygroundWorld::TypingClimbScan {
    DirectPlayWindowTarget window;
    PlaygroundQuartzSpace space;
    std::uint64_t generation = 0;
    WindowPerchAnchor anchor;
    std::optional<PerchSpan> span;
    bool towardTop = false;
    double petX = 0;
    double groundLine = 0;
    double body = 0;
};

bool PlaygroundWorld::startTypingClimbScan() {
    const auto refuse = [](const char* reason) {
        logLine(std::string("typing climb: refused reason=") + reason);
        return false;
    };
    // No gate here: the typing stage has already decided to move the pet.
    if (!directCapabilities_ || !directCapabilities_->accessibilityGranted().value()) return refuse("permission");
    if (!uiStepping_->uiSurfaceScan() || !directPlayProbes_) return refuse("readers");
    const std::optional<std::int32_t> front = directPlayProbes_->frontmostPID();
    if (!front || *front == directPlayProbes_->ownPID()) return refuse("front");

    const std::vector<DirectPlayWindowTarget> windows = visibleWindows(true);
    const auto window = std::ranges::find_if(windows, [&](const DirectPlayWindowTarget& w) {
        return w.ownerPID == *front && w.playgroundRect.width() >= kTypingClimbMinWidth &&
               w.playgroundRect.height() >= kTypingClimbMinHeight;
    });
    if (window == windows.end()) return refuse("window");

    auto scan = std::make_shared<TypingClimbScan>();
    scan->window = *window;
    scan->petX = petPos_.value().x;
    scan->groundLine = typingClimbGroundLine(canvasSize_.value());
    scan->body = petSize();
    const Rect& rect = window->playgroundRect;
    const auto spanned = perchTracker_.widestUnoccludedSpan(window->windowID, scan->petX);
    if (spanned && scan->groundLine - rect.minY() >= kTypingClimbMinTopRiseBodies * scan->body) {
        scan->anchor = spanned->first;
        scan->span = spanned->second;
        scan->towardTop = true;
    } else {
        scan->anchor = WindowPerchAnchor{.windowID = window->windowID,
                                         .windowRect = rect,
                                         .anchorOffsetX = rect.width() / 2,
                                         .restPosture = WindowRestPosture::sitting};
    }
    scan->space = quartzSpace();
    scan->generation = directPlayFamilies_.nextGeneration(DirectPlayFamilyKind::uiStepping);
    uiStepping_->setUiSteppingScanTask(scan->generation);

    std::weak_ptr<PlaygroundWorld> weak = weak_from_this();
    const UiStepping::UiSurfaceScan& scanWindow = uiStepping_->uiSurfaceScan();
    scanWindow(window->ownerPID, window->screenRect, windowFrameExtents(window->windowID), scan->space,
               [weak, scan](MacDirectWindowUiScan result) {
                   if (auto self = weak.lock()) self->finishTypingClimbScan(*scan, result);
               });
    return true;
}

void PlaygroundWorld::finishTypingClimbScan(const TypingClimbScan& scan, const MacDirectWindowUiScan& result) {
    if (!uiStepping_->uiSteppingScanIs(scan.generation) ||
        directPlayFamilies_.generation(DirectPlayFamilyKind::uiStepping) != scan.generation) {
        logLine("typing climb: refused reason=overtaken");
        abortTypingClimb();
        return;
    }
    uiStepping_->cancelUiSteppingScan();
    const double u = now();

    const Activity& activity = activity_.value();
    const TypingClimbKind kind = activity.kind;
    const bool held = kind == TypingClimbKind::scruffHeld || kind == TypingClimbKind::falling ||
                      kind == TypingClimbKind::wandPouncePrep || kind == TypingClimbKind::wandChasing;
    if (typing_->typingCompanion().state() != TypingClimbState::approach || !isPetHere() || isPlaygroundHidden() ||
        activity.hasPayload() || kind == TypingClimbKind::sedentaryStretchPrep || isWandActive() || held) {
        logLine("typing climb: refused reason=moved");
        abortTypingClimb();
        return;
    }

    UiStepping::Session session = UiStepping::uiSteppingScannedSurfaces(result);
    const Rect& host = scan.anchor.windowRect;
    double a = 0;
    double b = 0;
    if (scan.span) {
        a = scan.span->lower;
        b = scan.span->upper;
    } else {
        const double margin = kTypingClimbLandingMarginBodies * scan.body;
        a = std::max(margin, host.minX() + margin);
        b = std::min(canvasSize_.value().width - margin, host.maxX() - margin);
    }

    if (!typingClimbGateAllows()) {
        logLine("typing climb: refused reason=gate");
        typing_->typingComeOver(false, false, std::nullopt, u);
        return;
    }
    // The climb keeps to the window's own rows: no windows in front, no cat tree.
    const MacUiStaircaseRequest request{
        .surfaces = session.allSurfaces,
        .includeWindowTop = scan.towardTop,
        .exclusions = {},
        .moreExclusions = {},
        .hostMinX = host.minX(),
        .hostTopY = host.minY(),
        .hostMaxX = host.maxX(),
        .preferredLo = std::min(a, b),
        .preferredHi = std::max(a, b),
        .startX = scan.petX,
        .startFootY = scan.groundLine,
        .body = scan.body,
        .stopChance = 0,
    };
    auto plan = MacUiSteppingPlanner::planSteps(request, services_.random);
    if (!plan || plan->empty()) {
        logLine("typing climb: refused reason=noPlan");
        typing_->typingComeOver(false, false, std::nullopt, u);
        return;
    }

    WindowPerchAnchor anchor = scan.anchor;
    if (scan.towardTop && !plan->back().surface) {
        anchor.anchorOffsetX = plan->back().x - host.minX();
        anchor.clampAnchorOffset(scan.body);
    }
    // The climb takes over from the companion's own approach; the landing brings it back.
    if (typing_->hubCompanionEngaged()) typing_->hubAbortCompanion(kTypingClimbStartReason, u);
    // Refused now, the pet stays where it is: the next typing streak brings it over.
    if (!directPlayGate(true)) return;

    session.anchor = anchor;
    session.steps = std::move(*plan);
    // The host window is not followed: no owner, no rectangle, no surfaces to rescan.
    session.allSurfaces.clear();
    session.hostOwnerPID = 0;
    session.hostWindowQuartzRect = Rect();
    session.lastHostWindowRect = anchor.windowRect;
    session.hadScannedSurfaces = false;
    session.phase = uiStepping_->climbFirstPhase();
    session.includeWindowTop = scan.towardTop;
    session.startTypingOnLanding = true;
    session.isDescending = false;
    session.hasCompletedInitialRest = false;
    logLine("typing climb: start window=" + std::to_string(anchor.windowID) +
            " steps=" + std::to_string(session.steps.size()) + " top=" + (scan.towardTop ? "1" : "0"));
    uiStepping_->commitUiSteppingSession(std::move(session));
}

void PlaygroundWorld::abortTypingClimb() {
    // The companion has moved on by itself, or the pet is already at the keyboard.
    if (typing_->typingCompanion().state() != TypingClimbState::approach) return;
    const TypingClimbKind kind = activity_.value().kind;
    if (kind == TypingClimbKind::typingCompanion) return;
    if (isPetHere() && !isPlaygroundHidden() && !isWandActive() && kind != TypingClimbKind::hopping &&
        kind != TypingClimbKind::waitingForLift) {
        typing_->typingComeOver(false, false, std::nullopt, now());
        return;
    }
    typing_->finishTypingStage(kTypingClimbAbortedReason, false, false);
}

bool PlaygroundWorld::typingClimbGateAllows() const {
    if (directPlayGate(true)) return true;
    // Every other check of the relaxed gate still holds.
    if (typing_->typingCompanion().state() != TypingClimbState::approach) return false;
    const Activity& a = activity_.value();
    if (!isPetHere() || isPlaygroundHidden()) return false;
    if (idleMonitor_->isScreenAsleep().value() || idleMonitor_->isScreenLocked().value()) return false;
    if (a.hasPayload() || a.kind == TypingClimbKind::sedentaryStretchPrep) return false;
    if (isReduceMotion() || isWandActive() || isPetPointerDown_) return false;
    if (a.kind == TypingClimbKind::scruffHeld || a.kind == TypingClimbKind::falling ||
        a.kind == TypingClimbKind::wandPouncePrep || a.kind == TypingClimbKind::wandChasing)
        return false;
    return a.kind != TypingClimbKind::typingCompanion;
}

}  // namespace nappaw
