#pragma once
// The behaviour families of the world, one object each, and the way to each: the hub hands
// them out (walksFamily() and the like), so a family reaches another only through that
// accessor and the other's public members, and the views and the app reach them the same way.
// The world builds them in one place in a fixed order (buildFamilies) and drops them before
// its own state (destroyFamilies); the motion loop and the ambient tick step them from their
// tables.
#include <memory>

namespace nappaw {

class WorldHub;

class ClipDirection;
class Commands;
class ContactShadow;
class CursorPlay;
class DepartureRunOff;
class DirectPlayHub;
class DockPatrol;
class Falls;
class FlowClips;
class FollowWindow;
class Gaze;
class HitTesting;
class IconPush;
class IconStroll;
class IdleShift;
class Leaps;
class PaperRects;
class Presence;
class ProgressWatch;
class Props;
class Reactions;
class RowPerch;
class Settling;
class StretchCall;
class Touch;
class TreeBall;
class TypingClimb;
class TypingCompanion;
class UiStepping;
class Walks;
class WandChase;
class WandTutorial;
class WatchWriting;
class WebPlay;
class WindowPlays;
class WindowStroll;

class WorldFamilies {
public:
    // The typing companion: the motion loop calls its poll and frame step, the clip direction the end of its plans.
    TypingCompanion& typingCompanionFamily() { return *typing_; }
    const TypingCompanion& typingCompanionFamily() const { return *typing_; }
    // The plays on other applications' interfaces: the registry, the gate, the scheduler, the monitors, the effects, the icon cache.
    DirectPlayHub& directPlayHubFamily() { return *directPlayHub_; }
    const DirectPlayHub& directPlayHubFamily() const { return *directPlayHub_; }
    // What the pet shows on its own: the roster, the idle-clip and micro-idle timing, the head pat, the state clips.
    ClipDirection& clipDirectionFamily() { return *clipDirection_; }
    const ClipDirection& clipDirectionFamily() const { return *clipDirection_; }
    // Cursor play: the gaze hands it pointer changes, the ambient tick its chance to start.
    CursorPlay& cursorPlayFamily() { return *cursorPlay_; }
    const CursorPlay& cursorPlayFamily() const { return *cursorPlay_; }
    // The reactions to the idle monitor's moments and to the audio.
    Reactions& reactionsFamily() { return *reactions_; }
    const Reactions& reactionsFamily() const { return *reactions_; }
    // The Dock patrol.
    DockPatrol& dockPatrolFamily() { return *dockPatrol_; }
    const DockPatrol& dockPatrolFamily() const { return *dockPatrol_; }
    // The desktop-icon climb.
    IconPush& iconPushFamily() { return *iconPush_; }
    const IconPush& iconPushFamily() const { return *iconPush_; }
    // The progress-bar watch.
    ProgressWatch& progressWatchFamily() { return *progressWatch_; }
    const ProgressWatch& progressWatchFamily() const { return *progressWatch_; }
    // The web play on the page in front.
    WebPlay& webPlayFamily() { return *webPlay_; }
    const WebPlay& webPlayFamily() const { return *webPlay_; }
    // The shared pet's comings and goings on this desk, its lines and its stay.
    Presence& presenceFamily() { return *presenceFamily_; }
    const Presence& presenceFamily() const { return *presenceFamily_; }
    // The departure's run-off.
    DepartureRunOff& departureRunOffFamily() { return *departureRunOff_; }
    const DepartureRunOff& departureRunOffFamily() const { return *departureRunOff_; }
    // Interface stepping.
    UiStepping& uiSteppingFamily() { return *uiStepping_; }
    const UiStepping& uiSteppingFamily() const { return *uiStepping_; }
    // Window strolls.
    WindowStroll& windowStrollFamily() { return *windowStroll_; }
    const WindowStroll& windowStrollFamily() const { return *windowStroll_; }
    // The pet perched on a text row of another application's window.
    RowPerch& rowPerchFamily() { return *rowPerch_; }
    const RowPerch& rowPerchFamily() const { return *rowPerch_; }
    // The follow window.
    FollowWindow& followWindowFamily() { return *followWindow_; }
    const FollowWindow& followWindowFamily() const { return *followWindow_; }
    // The watch of the user's writing.
    WatchWriting& watchWritingFamily() { return *watchWriting_; }
    const WatchWriting& watchWritingFamily() const { return *watchWriting_; }
    // The typing climb up the front window.
    TypingClimb& typingClimbFamily() { return *typingClimb_; }
    const TypingClimb& typingClimbFamily() const { return *typingClimb_; }
    // The cat tree's and the props' physics (the ball, the recoils, the occupied-prop wiggle).
    TreeBall& treeBallFamily() { return *treeBall_; }
    const TreeBall& treeBallFamily() const { return *treeBall_; }
    // The props: placements and surfaces, the drags, the den shelves' choices, the visits.
    Props& propsFamily() { return *propsFamily_; }
    const Props& propsFamily() const { return *propsFamily_; }
    // The wand chase.
    WandChase& wandChaseFamily() { return *wandChase_; }
    const WandChase& wandChaseFamily() const { return *wandChase_; }
    // The pointer on the pet: press, drag and scruff carry, release, secondary click, hover, purr.
    Touch& touchFamily() { return *touchFamily_; }
    const Touch& touchFamily() const { return *touchFamily_; }
    // The pet falling: the step, its clips and touchdown, the landing surfaces.
    Falls& fallsFamily() { return *falls_; }
    const Falls& fallsFamily() const { return *falls_; }
    // The pet on other applications' windows: the jump up, the way down, the paw, the hang, the climb.
    WindowPlays& windowPlaysFamily() { return *windowPlays_; }
    const WindowPlays& windowPlaysFamily() const { return *windowPlays_; }
    // The user's commands (menu bar, tray, windows, the pet's menu and slips, the tree, hot keys).
    Commands& commandsFamily() { return *commands_; }
    const Commands& commandsFamily() const { return *commands_; }
    // The wand tutorial and its slip.
    WandTutorial& tutorialFamily() { return *tutorial_; }
    const WandTutorial& tutorialFamily() const { return *tutorial_; }
    // Every leap: its start and step, the guided hand-off, the reach, the trips onto the tree.
    Leaps& leapsFamily() { return *leaps_; }
    const Leaps& leapsFamily() const { return *leaps_; }
    // The prerecorded window clips and the overlay that stands for the pet.
    FlowClips& flowClipsFamily() { return *flowClips_; }
    const FlowClips& flowClipsFamily() const { return *flowClips_; }
    // The gaits, the ground walks, the glide and the posture transitions.
    Walks& walksFamily() { return *walks_; }
    const Walks& walksFamily() const { return *walks_; }
    // The settle at a spot, the look-around, the doze and sleep, the pause on the floor, the lift wait.
    Settling& settlingFamily() { return *settling_; }
    const Settling& settlingFamily() const { return *settling_; }
    // The desktop icon stroll.
    IconStroll& iconStrollFamily() { return *iconStroll_; }
    const IconStroll& iconStrollFamily() const { return *iconStroll_; }
    // The idle shift: when the next is due and what it does.
    IdleShift& idleShiftFamily() { return *idleShift_; }
    const IdleShift& idleShiftFamily() const { return *idleShift_; }
    // The paper overlays' places, drawn rectangles and texts.
    PaperRects& paperRectsFamily() { return *paperRects_; }
    const PaperRects& paperRectsFamily() const { return *paperRects_; }
    // The panel's hit check: what a point hits, the rects, the polling, the predicates on the pet.
    HitTesting& hitTestingFamily() { return *hitTesting_; }
    const HitTesting& hitTestingFamily() const { return *hitTesting_; }
    // The eyes toward the pointer, the turn toward it, the wand input's hook, the drawn gaze.
    Gaze& gazeFamily() { return *gaze_; }
    const Gaze& gazeFamily() const { return *gaze_; }
    // The contact shadow, eased frame by frame.
    ContactShadow& contactShadowFamily() { return *contactShadow_; }
    const ContactShadow& contactShadowFamily() const { return *contactShadow_; }
    // What the stretch windows ask of the world and the hooks the app installs for them.
    StretchCall& stretchCallFamily() { return *stretchCall_; }
    const StretchCall& stretchCallFamily() const { return *stretchCall_; }

protected:
    WorldFamilies();
    ~WorldFamilies();
    WorldFamilies(const WorldFamilies&) = delete;
    WorldFamilies& operator=(const WorldFamilies&) = delete;

    // Builds every family for the hub, in the one order their first draws and hooks rely on:
    // the typing companion and the desktop-play hub first, then the clip direction (it draws
    // the first idle clip and micro-idle) and cursor play right after it.
    void buildFamilies(WorldHub& hub);
    // Drops every family while the world's own state still stands.
    void destroyFamilies();

private:
    std::unique_ptr<ClipDirection> clipDirection_;
    std::unique_ptr<Walks> walks_;
    std::unique_ptr<Settling> settling_;
    std::unique_ptr<Gaze> gaze_;
    std::unique_ptr<CursorPlay> cursorPlay_;
    std::unique_ptr<TreeBall> treeBall_;
    std::unique_ptr<Touch> touchFamily_;
    std::unique_ptr<Falls> falls_;
    std::unique_ptr<Commands> commands_;
    std::unique_ptr<StretchCall> stretchCall_;
    std::unique_ptr<WandTutorial> tutorial_;
    std::unique_ptr<PaperRects> paperRects_;
    std::unique_ptr<WandChase> wandChase_;
    std::unique_ptr<Reactions> reactions_;
    std::unique_ptr<Props> propsFamily_;
    std::unique_ptr<HitTesting> hitTesting_;
    std::unique_ptr<IconStroll> iconStroll_;
    std::unique_ptr<WindowPlays> windowPlays_;
    std::unique_ptr<WindowStroll> windowStroll_;
    std::unique_ptr<ContactShadow> contactShadow_;
    std::unique_ptr<FlowClips> flowClips_;
    std::unique_ptr<TypingCompanion> typing_;
    std::unique_ptr<DirectPlayHub> directPlayHub_;
    std::unique_ptr<WebPlay> webPlay_;
    std::unique_ptr<UiStepping> uiStepping_;
    std::unique_ptr<RowPerch> rowPerch_;
    std::unique_ptr<TypingClimb> typingClimb_;
    std::unique_ptr<FollowWindow> followWindow_;
    std::unique_ptr<WatchWriting> watchWriting_;
    std::unique_ptr<ProgressWatch> progressWatch_;
    std::unique_ptr<IconPush> iconPush_;
    std::unique_ptr<DockPatrol> dockPatrol_;
    std::unique_ptr<Leaps> leaps_;
    std::unique_ptr<IdleShift> idleShift_;
    std::unique_ptr<Presence> presenceFamily_;
    std::unique_ptr<DepartureRunOff> departureRunOff_;
};

}  // namespace nappaw
