// The typing climb: when the typing companion comes to the keyboard, the pet may climb the
// front application's window over its text rows toward the top instead, and the companion
// takes the pet from where the climb lands. Whatever keeps the climb from going on gives the
// pet back to the companion's ordinary come-over (or ends the typing stage when the pet
// cannot come at all).
#include "world/desktopplays/TypingClimb.hpp"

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
#include "windows/WindowPerchTracker.hpp"
#include "world/desktopplays/DirectPlayFamilies.hpp"
#include "world/WorldHub.hpp"
#include "world/desktopplays/DirectPlayHub.hpp"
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
constexpr char kTypingClimbStartReason[] = "typing-climb-start";
constexpr char kTypingClimbAbortedReason[] = "typing-climb-aborted";

double typingClimbGroundLine(Size canvas) { return std::max(canvas.height - 14, 120.0); }

}  // namespace

// What the typing climb's scan carries from the start to the answer.
struct TypingClimb::TypingClimbScan {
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

TypingClimb::TypingClimb(WorldHub& hub) : hub_(hub) {}

TypingClimb::~TypingClimb() = default;

bool TypingClimb::startTypingClimbScan() {
    const auto refuse = [](const char* reason) {
        logLine(std::string("typing climb: refused reason=") + reason);
        return false;
    };
    // No gate here: the typing stage has already decided to move the pet.
    if (!hub_.directCapabilities() || !hub_.directCapabilities()->accessibilityGranted().value()) return refuse("permission");
    if (!hub_.uiSteppingFamily().uiSurfaceScan() || !hub_.directPlayHubFamily().directPlayProbes()) return refuse("readers");
    const std::optional<std::int32_t> front = hub_.directPlayHubFamily().directPlayProbes()->frontmostPID();
    if (!front || *front == hub_.directPlayHubFamily().directPlayProbes()->ownPID()) return refuse("front");

    const std::vector<DirectPlayWindowTarget> windows = hub_.directPlayHubFamily().visibleWindows(true);
    const auto window = std::ranges::find_if(windows, [&](const DirectPlayWindowTarget& w) {
        return w.ownerPID == *front && w.playgroundRect.width() >= kTypingClimbMinWidth &&
               w.playgroundRect.height() >= kTypingClimbMinHeight;
    });
    if (window == windows.end()) return refuse("window");

    auto scan = std::make_shared<TypingClimbScan>();
    scan->window = *window;
    scan->petX = hub_.petPos().value().x;
    scan->groundLine = typingClimbGroundLine(hub_.canvasSize().value());
    scan->body = hub_.petSize();
    const Rect& rect = window->playgroundRect;
    const auto spanned = hub_.perchTracker().widestUnoccludedSpan(window->windowID, scan->petX);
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
    scan->space = hub_.quartzSpace();
    scan->generation = hub_.directPlayHubFamily().directPlayFamilies().nextGeneration(DirectPlayFamilyKind::uiStepping);
    hub_.uiSteppingFamily().setUiSteppingScanTask(scan->generation);

    // The world owns this family: while the world lives, so does the family.
    std::weak_ptr<const void> world = hub_.lifetime();
    const UiStepping::UiSurfaceScan& scanWindow = hub_.uiSteppingFamily().uiSurfaceScan();
    scanWindow(window->ownerPID, window->screenRect, hub_.directPlayHubFamily().windowFrameExtents(window->windowID), scan->space,
               [this, world, scan](MacDirectWindowUiScan result) {
                   if (auto alive = world.lock()) finishTypingClimbScan(*scan, result);
               });
    return true;
}

void TypingClimb::finishTypingClimbScan(const TypingClimbScan& scan, const MacDirectWindowUiScan& result) {
    if (!hub_.uiSteppingFamily().uiSteppingScanIs(scan.generation) ||
        hub_.directPlayHubFamily().directPlayFamilies().generation(DirectPlayFamilyKind::uiStepping) != scan.generation) {
        logLine("typing climb: refused reason=overtaken");
        abortTypingClimb();
        return;
    }
    hub_.uiSteppingFamily().cancelUiSteppingScan();
    const double u = hub_.now();

    const PlaygroundActivity& activity = hub_.activity().value();
    const TypingClimbKind kind = activity.kind;
    const bool held = kind == TypingClimbKind::scruffHeld || kind == TypingClimbKind::falling ||
                      kind == TypingClimbKind::wandPouncePrep || kind == TypingClimbKind::wandChasing;
    if (hub_.typingCompanionFamily().typingCompanion().state() != TypingClimbState::approach || !hub_.isPetHere() || hub_.isPlaygroundHidden() ||
        activity.hasPayload() || kind == TypingClimbKind::sedentaryStretchPrep || hub_.isWandActive() || held) {
        logLine("typing climb: refused reason=moved");
        abortTypingClimb();
        return;
    }

    UiStepping::Session session = UiStepping::uiSteppingScannedSurfaces(result);
    const Rect& host = scan.anchor.windowRect;
    const MacUiBand band = scan.span ? MacUiBand{.lo = scan.span->lower, .hi = scan.span->upper}
                                     : UiStepping::windowTopLandingBand(host, hub_.canvasSize().value().width, scan.body);

    if (!typingClimbGateAllows()) {
        logLine("typing climb: refused reason=gate");
        hub_.typingCompanionFamily().typingComeOver(false, false, std::nullopt, u);
        return;
    }
    // The climb keeps to the window's own rows: no windows in front, no cat tree.
    MacUiStaircaseRequest request =
        UiStepping::staircaseOnto(session, host, band, scan.petX, scan.groundLine, scan.body);
    request.includeWindowTop = scan.towardTop;
    auto plan = MacUiSteppingPlanner::planSteps(request, hub_.services().random);
    if (!plan || plan->empty()) {
        logLine("typing climb: refused reason=noPlan");
        hub_.typingCompanionFamily().typingComeOver(false, false, std::nullopt, u);
        return;
    }

    WindowPerchAnchor anchor = scan.anchor;
    if (scan.towardTop && !plan->back().surface) {
        anchor.anchorOffsetX = plan->back().x - host.minX();
        anchor.clampAnchorOffset(scan.body);
    }
    // The climb takes over from the companion's own approach; the landing brings it back.
    if (hub_.typingCompanionFamily().hubCompanionEngaged()) hub_.typingCompanionFamily().hubAbortCompanion(kTypingClimbStartReason, u);
    // Refused now, the pet stays where it is: the next typing streak brings it over.
    if (!hub_.directPlayHubFamily().directPlayGate(true)) return;

    session.anchor = anchor;
    session.steps = std::move(*plan);
    // The host window is not followed: no owner, no rectangle, no surfaces to rescan.
    session.allSurfaces.clear();
    session.hostOwnerPID = 0;
    session.hostWindowQuartzRect = Rect();
    session.lastHostWindowRect = anchor.windowRect;
    session.hadScannedSurfaces = false;
    session.phase = hub_.uiSteppingFamily().climbFirstPhase();
    session.includeWindowTop = scan.towardTop;
    session.startTypingOnLanding = true;
    session.isDescending = false;
    session.hasCompletedInitialRest = false;
    logLine("typing climb: start window=" + std::to_string(anchor.windowID) +
            " steps=" + std::to_string(session.steps.size()) + " top=" + (scan.towardTop ? "1" : "0"));
    hub_.uiSteppingFamily().commitUiSteppingSession(std::move(session));
}

void TypingClimb::abortTypingClimb() {
    // The companion has moved on by itself, or the pet is already at the keyboard.
    if (hub_.typingCompanionFamily().typingCompanion().state() != TypingClimbState::approach) return;
    const TypingClimbKind kind = hub_.activity().value().kind;
    if (kind == TypingClimbKind::typingCompanion) return;
    if (hub_.isPetHere() && !hub_.isPlaygroundHidden() && !hub_.isWandActive() && kind != TypingClimbKind::hopping &&
        kind != TypingClimbKind::waitingForLift) {
        hub_.typingCompanionFamily().typingComeOver(false, false, std::nullopt, hub_.now());
        return;
    }
    hub_.typingCompanionFamily().finishTypingStage(kTypingClimbAbortedReason, false, false);
}

bool TypingClimb::typingClimbGateAllows() const {
    if (hub_.directPlayHubFamily().directPlayGate(true)) return true;
    // Every other check of the relaxed gate still holds.
    if (hub_.typingCompanionFamily().typingCompanion().state() != TypingClimbState::approach) return false;
    const PlaygroundActivity& a = hub_.activity().value();
    if (!hub_.isPetHere() || hub_.isPlaygroundHidden()) return false;
    if (hub_.idleMonitor().isScreenAsleep().value() || hub_.idleMonitor().isScreenLocked().value()) return false;
    if (a.hasPayload() || a.kind == TypingClimbKind::sedentaryStretchPrep) return false;
    if (hub_.isReduceMotion() || hub_.isWandActive() || hub_.isPetPointerDown()) return false;
    if (a.kind == TypingClimbKind::scruffHeld || a.kind == TypingClimbKind::falling ||
        a.kind == TypingClimbKind::wandPouncePrep || a.kind == TypingClimbKind::wandChasing)
        return false;
    return a.kind != TypingClimbKind::typingCompanion;
}

}  // namespace nappaw
