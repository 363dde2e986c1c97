// Interface stepping as one of the desktop-play hub's families: the idle picker's starters,
// the hub's cancel, activity-change and effect-clearing paths, the row perch the hub asks
// about; plus the window queries and the session store every part of the play shares.
#include <memory>
#include <optional>
#include <vector>

#include "desktopplay/DirectPlayWindowQueries.hpp"
#include "desktopplay/MacDirectVisualEffectsState.hpp"
#include "desktopplay/scan/MacAXDesktopScanner.hpp"
#include "platform/ScreenProbes.hpp"
#include "platform/WindowList.hpp"
#include "world/PlaygroundWorld.hpp"

namespace nappaw {

namespace {
using UiFamilyKind = PlaygroundActivity::Kind;
using UiFamilyPhase = DirectUiSteppingSession::Phase;
}  // namespace

// The world owns the hub that owns this family, so the reference never dangles.
class PlaygroundWorldUiSteppingFamily final : public UiSteppingFamily {
public:
    explicit PlaygroundWorldUiSteppingFamily(PlaygroundWorld& world) : world_(world) {}

    // A scan counts as in flight for as long as its generation is stored, and the stored session
    // plays no part in the answer.
    bool scanInFlight() const override { return world_.uiSteppingScanTask_.has_value(); }
    // The hub has advanced the generation already.
    void cancel(bool sessionToo) override {
        // Because the generation has moved on by now, a scan answer that still arrives no longer
        // matches it; finishTypingClimbScan, for one, compares the two before it builds a session.
        world_.cancelUiSteppingScan();
        // Without sessionToo only the pending scan is dropped, while the stored session and the
        // row perch watch stay.
        if (sessionToo) {
            world_.stopRowPerchWatch();
            world_.endUiSteppingSession();
        }
    }
    void activityLeft() override {
        world_.stopRowPerchWatch();
        world_.endUiSteppingSession();
        world_.uiSteppingFamilyClearEffects();
    }
    bool clearEffects() override { return world_.uiSteppingFamilyClearEffects(); }

    // Gives a phase only for the three row perch phases; having no session and being in some other
    // stepping phase both read as nullopt.
    std::optional<DirectRowPerchPhase> rowPerchPhase() const override {
        const auto& session = world_.uiSteppingSession_;
        if (!session) return std::nullopt;
        switch (session->phase) {
            case UiFamilyPhase::rowPerchSitting: return DirectRowPerchPhase::sitting;
            case UiFamilyPhase::rowPerchDozing: return DirectRowPerchPhase::dozing;
            case UiFamilyPhase::rowPerchWalking: return DirectRowPerchPhase::walking;
            default: return std::nullopt;
        }
    }
    std::optional<std::uint32_t> rowPerchWindowID() const override {
        const auto& session = world_.uiSteppingSession_;
        if (!session || !session->isRowPerchPhase()) return std::nullopt;
        return session->anchor.windowID;
    }
    void stopRowPerchWatch() override { world_.stopRowPerchWatch(); }
    bool tryStartNearby() override { return world_.startNearbyUiHop(false); }
    bool tryStartDesktopHop() override { return world_.startDesktopHop(false); }
    // True means only that a scan was started. The climb is decided later in
    // finishTypingClimbScan, which may still fall back to the ordinary come-over; false means no
    // scan was begun.
    bool typingClimb() override { return world_.startTypingClimbScan(); }

private:
    PlaygroundWorld& world_;
};

void PlaygroundWorld::registerUiSteppingFamily() {
    directPlayFamilies_.setUiStepping(std::make_unique<PlaygroundWorldUiSteppingFamily>(*this));
}

// The scanner is kept as a plain pointer, both in the member and in the stored callback, so it
// must outlive every use of either.
void PlaygroundWorld::attachDesktopScanner(MacAXDesktopScanner& scanner) {
    desktopScanner_ = &scanner;
    MacAXDesktopScanner* attached = &scanner;
    uiSurfaceScan_ = [attached](std::int32_t ownerPID, Rect windowQuartzRect, EdgeInsets frameExtents,
                                PlaygroundQuartzSpace space, std::function<void(MacDirectWindowUiScan)> done) {
        // The argument order differs from the callback's own: the frame extents go last here,
        // after the completion handler.
        attached->scanWindowUiSurfaces(ownerPID, windowQuartzRect, space, std::move(done), frameExtents);
    };
}

bool PlaygroundWorld::uiSteppingFamilyClearEffects() {
    // The result must be read before the two clears, since afterwards nothing would tell whether
    // an effect was showing.
    MacDirectVisualEffectsState& effects = directVisualEffects();
    const bool had = effects.textLineWave().value().has_value() || effects.uiElementDepress().value().has_value();
    effects.clearTextLineWave();
    effects.clearUiElementDepress();
    return had;
}

void PlaygroundWorld::storeUiSteppingSession(DirectUiSteppingSession session) {
    // A copy made under an older generation (the hub cancelled, a new start replaced the
    // session) never overwrites what is stored now.
    if (session.generation != directPlayFamilies_.generation(DirectPlayFamilyKind::uiStepping)) return;
    // A matching hub generation is not enough: with the hub at 8 and a stored session of 7, an
    // incoming session of 8 is still turned away. An empty store takes any session of the current
    // generation.
    if (uiSteppingSession_ && uiSteppingSession_->generation != session.generation) return;
    uiSteppingSession_ = std::move(session);
}

bool PlaygroundWorld::isUiSteppingRestingOnRow() const {
    if (activity_.value().kind != UiFamilyKind::uiStepping || !uiSteppingSession_) return false;
    const UiFamilyPhase phase = uiSteppingSession_->phase;
    if (phase != UiFamilyPhase::rowPerchSitting && phase != UiFamilyPhase::rowPerchDozing) return false;
    // A sitting or dozing phase alone does not prove rest, so any move leg, leap or ground walk
    // still under way makes the answer false.
    return !locomotion_.moveLeg && !locomotion_.leap && !locomotion_.groundWalk;
}

// An empty result can mean missing readers, a failed window listing or simply no matching window;
// callers cannot tell these apart.
std::vector<DirectPlayWindowTarget> PlaygroundWorld::visibleWindows(bool includeScreenSized) const {
    std::vector<DirectPlayWindowTarget> out;
    if (!directPlayWindows_ || !directPlayProbes_) return out;
    WindowListOptions options;
    // The targets built below carry only owner, window number and rectangles, so window text is
    // not requested.
    options.text = WindowText::skip;
    const auto windows = directPlayWindows_->windows(options);
    if (!windows) return out;
    const PlaygroundQuartzSpace space = quartzSpace();
    const DirectPlayScreenFrames frames{.quartzFullFrame = space.quartzFullFrame,
                                        .quartzVisibleFrame = space.quartzVisibleFrame};
    const auto records = otherAppWindowsOnScreen(
        *windows, frames, directPlayProbes_->ownPID(),
        includeScreenSized ? ScreenSizedWindows::include : ScreenSizedWindows::leaveOut);
    out.reserve(records.size());
    // The order of the records is kept, because occludersAbove takes every window listed before
    // its own as lying in front.
    for (const DirectPlayWindowRecord& r : records) {
        out.push_back({.ownerPID = r.ownerPID,
                       .windowID = r.windowID,
                       .screenRect = r.quartzRect,
                       .playgroundRect = r.playgroundRect});
    }
    return out;
}

EdgeInsets PlaygroundWorld::windowFrameExtents(std::uint32_t windowID) const {
    if (!directPlayWindows_) return {};
    const auto window = directPlayWindows_->window(windowID, WindowText::skip);
    // A window that cannot be found gets zero extents, the same as one without a frame margin.
    return window ? window->frameExtents : EdgeInsets{};
}

// Collects rectangles until the window itself turns up. For a list A, B, C, asking about C gives
// the rectangles of A and B, and asking about A gives an empty list, meaning nothing is in front.
std::optional<std::vector<MacUiExclusionRect>> PlaygroundWorld::occludersAbove(std::uint32_t windowID) const {
    std::vector<MacUiExclusionRect> inFront;
    // Screen-sized windows are included because they can cover the window too.
    for (const DirectPlayWindowTarget& window : visibleWindows(true)) {
        if (window.windowID == windowID) return inFront;
        const Rect& r = window.playgroundRect;
        inFront.push_back({.left = r.minX(), .top = r.minY(), .right = r.maxX(), .bottom = r.maxY()});
    }
    // The window is not in the list, so what covers it is unknown; callers must keep this apart
    // from an empty list.
    return std::nullopt;
}

}  // namespace nappaw
