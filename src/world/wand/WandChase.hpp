#pragma once
// The wand chase (activities wandPouncePrep and wandChasing): the cat chasing the wand toy the
// user draws with the modifier held. The crouch before the first pounce, the frame step that
// decides what the pet does about the wand (walk or glide toward it, pat, pounce, reach for
// the sky, leap to a perch a high wand hangs over, leave a surface it strayed from), and the
// way the pet comes to rest when the wand goes: on its window, on its tree perch, on the floor
// walking home, or falling. Its surfaces are the floor, the cat tree's levels and the tops of
// other applications' windows, read through the window list attached to it; the wand art
// drawn at the wand's tip is picked here too. The family owns the session of one chase, the
// swat spacing and the last haptic point, the crouch's countdown and the window list; it
// reaches the world only through WorldHub. Times are uptime seconds, positions canvas points.
//
// Who calls it: the world's wand input plumbing (the monitor's change hook, which the manual
// wand's start runs too, the manual wand's stop and hiding the playground) starts and ends the
// chase (syncWandChase, wandDidDeactivate), the motion loop steps the crouch and the chase (stepWandPouncePrep,
// tickWandChase), the activity change drops a session the new activity does not own
// (dropSession), the furniture's support surfaces read the window tops (windowTopAnchors) and
// the playground view the wand art (wandToyAssets). Main actor only.
#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>
#include <vector>

#include "base/Geometry.hpp"
#include "props/MacPropStyle.hpp"
#include "windows/WindowPerchAnchor.hpp"
#include "world/PlaygroundActivity.hpp"
#include "world/PlaygroundGroundWalk.hpp"
#include "world/wand/PlaygroundWandChase.hpp"

namespace nappaw {

class WindowList;
class WorldHub;
enum class SeamlessInterruptPriority : std::uint8_t;  // motion/SeamlessMotionDirector.hpp
struct Diz77ClipInfo;

class WandChase {
public:
    // The chase's value types live beside it (world/wand/PlaygroundWandChase.hpp).
    using Surface = PlaygroundWandSurface;
    using Action = PlaygroundWandAction;
    using Session = PlaygroundWandChaseSession;
    using Activity = PlaygroundActivity;

    explicit WandChase(WorldHub& hub);
    ~WandChase();
    WandChase(const WandChase&) = delete;
    WandChase& operator=(const WandChase&) = delete;

    // ---- start and end ----
    // Starts or ends the chase to match the wand (wandDidDeactivate: the same, by its other
    // name); ends it in place, the pet resting or falling (finishWandChase: the same).
    void syncWandChase();
    void wandDidDeactivate() { syncWandChase(); }
    void settleAfterWandChase();
    void finishWandChase() { settleAfterWandChase(); }
    // The activity change: the next chase never inherits an old session.
    void dropSession() { session_.reset(); }

    // ---- frame steps ----
    // The crouch before the first pounce (the motion loop calls it in wandPouncePrep).
    void stepWandPouncePrep(double dt);
    // The chase's frame step (the motion loop calls it in wandChasing).
    void tickWandChase(double dt, double now);

    // ---- the chase's state ----
    const std::optional<Session>& wandChase() const { return session_; }
    std::optional<Point> lastWandHapticPoint() const { return lastWandHapticPoint_; }
    double lastSwatAt() const { return lastSwatAt_; }  // uptime
    // Seconds left of the crouch before the first pounce.
    double pouncePrepRemaining() const { return pouncePrepRemaining_; }
    void setPouncePrepRemaining(double seconds) { pouncePrepRemaining_ = seconds; }

    // ---- wand art ----
    // The style drawn at the wand tip; none: no wand art (the view draws its own).
    std::optional<MacWandStyle> wandToyAssets() const;
    // The catalog's wand styles and whether a style's image loads (the props catalog
    // installs them; none: no styles).
    std::function<std::vector<MacWandStyle>()> wandStyleCatalog;
    std::function<bool(std::string_view assetName)> wandStyleImageLoads;

    // ---- surfaces and perches ----
    // The window list whose tops the chase perches on (it must outlive the world); until then
    // no window is ever a surface.
    void attachWandWindows(WindowList& windows) { wandWindows_ = &windows; }
    WandSurfaceFrame wandSurfaceFrame(const Surface& surface) const;
    std::optional<WandPerchChoice> chooseWandPerch(const std::vector<WindowPerchAnchor>& anchors);
    double wandFloorLandingX(bool fromTree, double towardX, double edge) const;
    // Windows through the attached list, in canvas points. The tops a pet could perch on now,
    // each offset as near nearX as the window allows (frontmost first); a window's frame
    // now (none once it is gone).
    std::vector<WindowPerchAnchor> wandPerchAnchors(double nearX) const;
    // The same windows' tops whatever their size (furniture stands on smaller ones than the
    // pet does), frontmost first; anchor offsets 0.
    std::vector<WindowPerchAnchor> windowTopAnchors() const;
    std::optional<Rect> wandWindowRect(std::uint32_t windowID) const;

private:
    using GroundWalk = PlaygroundGroundWalk;

    // ---- surfaces ----
    bool wandLeftSurface(const Surface& surface, double minX, double maxX) const;
    bool isWandReachable(const Surface& from) const;
    // Where a leap onto an anchor lands (none: no landing).
    std::optional<Point> wandWindowLandingPoint(const WindowPerchAnchor& anchor) const;
    // The window anchor re-read from the window list (fresh frame, offset from the pet's x,
    // clamped); none when the window is gone.
    std::optional<WindowPerchAnchor> reanchorWandWindow(const WindowPerchAnchor& anchor) const;
    // The anchor keeps this much room above it for the pet to stand.
    bool hasWandHeadroom(const WindowPerchAnchor& anchor) const;
    // The surface the pet stands on, and the window perch of the current activity.
    Surface nearestLandingSpot(const Activity& activity, const std::optional<WindowPerchAnchor>& anchor);
    std::optional<WindowPerchAnchor> wandRestAnchor() const;

    // ---- perches and leaps ----
    // One leap within reach of the home spot (rise and horizontal limit).
    bool canLeapToHomeSpot(double limit, Point from) const;
    // The skin in use keeps a cat tree (the stored skin, resolved, the cat when it cannot walk).
    bool wandSkinHasCatTree() const;
    bool canLeapToWandSurface(const Surface& surface, double fromX, double fromY) const;
    bool startWandLeap(const Surface& surface);
    void leaveWandSurface(Session& session, double towardX);

    // ---- frame-step parts ----
    void stepWandLeap(Session& session, double dt);
    bool keepWandSurfaceValid(Session& session);

    // ---- moves on the pet's surface ----
    // Walks and glides toward the wand, stopping a walk and sitting down, the reaction clips
    // (pat, pounce, sky reach), the swat cue and the gaze.
    void wandWalk(const WandSurfaceFrame& frame, bool keepsY, Session& session, double targetX, double dt,
                  double now);
    // True once the pet stands still and may react.
    bool settleWandWalk(bool immediate, Session& session, double now);
    // True when the pet is at rest without a sit-down clip; false while one plays.
    bool sitAfterWandWalk(GroundWalk walk, double now);
    std::function<void(bool)> wandStandUpExitCompletion(bool leftward);
    std::function<void(bool)> wandWalkExitCompletion(bool oldLeftward, bool newLeftward, bool keepsY, float rate);
    // The reaction's end (uptime); 0 when the happy pose stood in for a clip.
    double playWandReaction(std::string_view kind, bool haptic, Session& session, double now);
    const Diz77ClipInfo* wandReactionClip(std::string_view kind) const;
    void wandSwatHaptic(double now);
    void gazeAtWand(double dx, double dy);
    // Every swat: the first catch completes the wand tutorial with a line.
    void wandTutorialCaught();
    // Asks the conductor to return to its current posture hub; false when it did not take it.
    bool conductorPlay(SeamlessInterruptPriority priority);

    WorldHub& hub_;
    std::optional<Session> session_;
    std::optional<Point> lastWandHapticPoint_;
    double lastSwatAt_ = 0;  // uptime
    double pouncePrepRemaining_ = 0;
    WindowList* wandWindows_ = nullptr;
};

}  // namespace nappaw
