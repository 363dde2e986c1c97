// Building and dropping the world's behaviour families.
#include "world/WorldFamilies.hpp"

#include "world/ambient/IdleShift.hpp"
#include "world/clips/ClipDirection.hpp"
#include "world/clips/FlowClips.hpp"
#include "world/commands/Commands.hpp"
#include "world/cursorplay/CursorPlay.hpp"
#include "world/desktopplays/DirectPlayHub.hpp"
#include "world/desktopplays/DockPatrol.hpp"
#include "world/desktopplays/FollowWindow.hpp"
#include "world/desktopplays/IconPush.hpp"
#include "world/desktopplays/IconStroll.hpp"
#include "world/desktopplays/ProgressWatch.hpp"
#include "world/desktopplays/TypingClimb.hpp"
#include "world/desktopplays/UiStepping.hpp"
#include "world/desktopplays/WatchWriting.hpp"
#include "world/falls/Falls.hpp"
#include "world/gaze/Gaze.hpp"
#include "world/hit/HitTesting.hpp"
#include "world/hit/PaperRects.hpp"
#include "world/locomotion/Leaps.hpp"
#include "world/locomotion/Settling.hpp"
#include "world/locomotion/Walks.hpp"
#include "world/presence/DepartureRunOff.hpp"
#include "world/presence/Presence.hpp"
#include "world/props/Props.hpp"
#include "world/props/TreeBall.hpp"
#include "world/reactions/Reactions.hpp"
#include "world/rowperch/RowPerch.hpp"
#include "world/shadow/ContactShadow.hpp"
#include "world/stretch/StretchCall.hpp"
#include "world/touch/Touch.hpp"
#include "world/tutorial/WandTutorial.hpp"
#include "world/typing/TypingCompanion.hpp"
#include "world/wand/WandChase.hpp"
#include "world/webplay/WebPlay.hpp"
#include "world/windows/WindowPlays.hpp"
#include "world/windows/WindowStroll.hpp"

namespace nappaw {

// Defined here, where the family headers are included, because the unique_ptr members need
// complete types to destroy what they own.
WorldFamilies::WorldFamilies() = default;
WorldFamilies::~WorldFamilies() = default;

// Each accessor dereferences its pointer unchecked, and a pointer stays null until its line here
// has run. A family's constructor may therefore use only the families made above it, and the
// typing companion's none. This order is independent of the declaration order, so a new family
// needs a place in both and a line in destroyFamilies().
void WorldFamilies::buildFamilies(WorldHub& hub) {
    typing_ = std::make_unique<TypingCompanion>(hub);
    directPlayHub_ = std::make_unique<DirectPlayHub>(hub);
    // A family inserted above this line would run its constructor before the first idle clip is
    // drawn.
    clipDirection_ = std::make_unique<ClipDirection>(hub);
    cursorPlay_ = std::make_unique<CursorPlay>(hub);
    reactions_ = std::make_unique<Reactions>(hub);
    dockPatrol_ = std::make_unique<DockPatrol>(hub);
    iconPush_ = std::make_unique<IconPush>(hub);
    progressWatch_ = std::make_unique<ProgressWatch>(hub);
    webPlay_ = std::make_unique<WebPlay>(hub);
    // Not to be confused with the world core's presence_, a plain pointer to a PlaygroundPresence.
    presenceFamily_ = std::make_unique<Presence>(hub);
    departureRunOff_ = std::make_unique<DepartureRunOff>(hub);
    uiStepping_ = std::make_unique<UiStepping>(hub);
    windowStroll_ = std::make_unique<WindowStroll>(hub);
    rowPerch_ = std::make_unique<RowPerch>(hub);
    followWindow_ = std::make_unique<FollowWindow>(hub);
    watchWriting_ = std::make_unique<WatchWriting>(hub);
    typingClimb_ = std::make_unique<TypingClimb>(hub);
    treeBall_ = std::make_unique<TreeBall>(hub);
    propsFamily_ = std::make_unique<Props>(hub);
    wandChase_ = std::make_unique<WandChase>(hub);
    touchFamily_ = std::make_unique<Touch>(hub);
    falls_ = std::make_unique<Falls>(hub);
    windowPlays_ = std::make_unique<WindowPlays>(hub);
    commands_ = std::make_unique<Commands>(hub);
    tutorial_ = std::make_unique<WandTutorial>(hub);
    // Declared near the end yet built here, so the constructors above, the window plays' and
    // commands' among them, cannot reach the leaps.
    leaps_ = std::make_unique<Leaps>(hub);
    flowClips_ = std::make_unique<FlowClips>(hub);
    walks_ = std::make_unique<Walks>(hub);
    settling_ = std::make_unique<Settling>(hub);
    iconStroll_ = std::make_unique<IconStroll>(hub);
    idleShift_ = std::make_unique<IdleShift>(hub);
    paperRects_ = std::make_unique<PaperRects>(hub);
    hitTesting_ = std::make_unique<HitTesting>(hub);
    gaze_ = std::make_unique<Gaze>(hub);
    contactShadow_ = std::make_unique<ContactShadow>(hub);
    // Built last, so its constructor alone finds every other family in place.
    stretchCall_ = std::make_unique<StretchCall>(hub);
}

// reset() nulls the pointer before it deletes, so a family's destructor may use only families
// dropped further down, and not its own accessor. A second call finds null pointers and does
// nothing.
void WorldFamilies::destroyFamilies() {
    // Latest first, as they were declared.
    departureRunOff_.reset();
    presenceFamily_.reset();
    idleShift_.reset();
    // Built twenty-sixth but dropped fourth: this order mirrors the declarations, not
    // buildFamilies().
    leaps_.reset();
    dockPatrol_.reset();
    iconPush_.reset();
    progressWatch_.reset();
    watchWriting_.reset();
    followWindow_.reset();
    typingClimb_.reset();
    rowPerch_.reset();
    uiStepping_.reset();
    webPlay_.reset();
    directPlayHub_.reset();
    // Although built first, it goes midway: the destructors above can still reach it, those below
    // cannot.
    typing_.reset();
    flowClips_.reset();
    contactShadow_.reset();
    windowStroll_.reset();
    windowPlays_.reset();
    iconStroll_.reset();
    hitTesting_.reset();
    propsFamily_.reset();
    reactions_.reset();
    wandChase_.reset();
    paperRects_.reset();
    tutorial_.reset();
    stretchCall_.reset();
    commands_.reset();
    falls_.reset();
    touchFamily_.reset();
    treeBall_.reset();
    cursorPlay_.reset();
    gaze_.reset();
    settling_.reset();
    walks_.reset();
    // The first member declared, so it outlasts the rest and is still there for every other
    // family's destructor.
    clipDirection_.reset();
}

}  // namespace nappaw
