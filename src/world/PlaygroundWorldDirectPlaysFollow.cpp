// The scheduler's two plays that follow the user rather than scan: sitting by the text the
// user writes once typing pauses, and following the user to the window that stays in front.
#include <algorithm>
#include <cmath>
#include <limits>

#include "characters/CharacterDirector.hpp"
#include "desktopplay/DirectPlayWindowQueries.hpp"
#include "desktopplay/MacDirectCapabilities.hpp"
#include "motion/MacMotionParamsStore.hpp"
#include "platform/InputActivitySource.hpp"
#include "platform/ScreenProbes.hpp"
#include "platform/WindowList.hpp"
#include "stage/Diz77ClipStage.hpp"
#include "world/PlaygroundWorld.hpp"
#include "world/typing/TypingCompanion.hpp"

namespace nappaw {

namespace {

using F = DirectPlayFamilyKind;
using K = PlaygroundActivity::Kind;

// Input this recent (seconds) keeps the follow-window planner's dwell alive.
constexpr double kRecentInputSeconds = 1.8;

// Needed before std::max or a comparison, where a NaN would slip through: std::max(NaN, 1.0) gives
// NaN back.
double finiteOr(double value, double fallback) { return std::isfinite(value) ? value : fallback; }

}  // namespace

// Keeps plain pointers and owns none of the three, so they must outlive their use here. The input
// source may be null; an empty subscription then replaces any earlier one. Until this is called,
// hubFrontWindow finds no window and hubSecondsSinceLastInput reports infinity.
void PlaygroundWorld::attachDirectPlayDesktop(WindowList& windows, ScreenProbes& probes, InputActivitySource* input) {
    directPlayWindows_ = &windows;
    directPlayProbes_ = &probes;
    directPlayInput_ = input;
    directPlayInputListening_ = input ? input->listen() : Subscription{};
}

// The later of the last key press and mouse event counts: at 50, with a key at 42 and the mouse at
// 47, the result is 3. With no source, or no event recorded yet, it is infinity, which callers
// must read as no recent input.
double PlaygroundWorld::hubSecondsSinceLastInput() const {
    if (!directPlayInput_) return std::numeric_limits<double>::infinity();
    const InputActivity activity = directPlayInput_->activity();
    double last = -std::numeric_limits<double>::infinity();
    if (activity.lastKeyPressAt) last = std::max(last, *activity.lastKeyPressAt);
    if (activity.lastMouseEventAt) last = std::max(last, *activity.lastMouseEventAt);
    return now() - last;
}

std::optional<DirectPlayWindowTarget> PlaygroundWorld::hubFrontWindow() const {
    if (!directPlayWindows_ || !directPlayProbes_) return std::nullopt;
    // An absent list is a failed query and ends here, apart from a list in which frontWindowRecord
    // finds no fitting window. Callers see nullopt in both cases.
    const auto windows = directPlayWindows_->windows(WindowListOptions{});
    if (!windows) return std::nullopt;
    const PlaygroundQuartzSpace space = quartzSpace();
    const DirectPlayScreenFrames frames{.quartzFullFrame = space.quartzFullFrame,
                                        .quartzVisibleFrame = space.quartzVisibleFrame};
    // Our own process id goes in beside the frontmost one, so the choice can tell the pet's
    // windows from the user's.
    const auto record =
        frontWindowRecord(*windows, frames, directPlayProbes_->frontmostPID(), directPlayProbes_->ownPID());
    if (!record) return std::nullopt;
    return DirectPlayWindowTarget{.ownerPID = record->ownerPID,
                                  .windowID = record->windowID,
                                  .screenRect = record->quartzRect,
                                  .playgroundRect = record->playgroundRect};
}

// Keeps the planner's clock going on ticks where following is out of the question. Window id 0
// stands for no front window, as in tickFollowWindow, and eligible is false. A time that is not
// finite is dropped before it reaches the planner.
void PlaygroundWorld::tellFollowPlannerNoWindow(double t) {
    if (!std::isfinite(t)) return;
    followWindowPlanner_.update(MacFollowWindowTick{.frontWindowId = 0,
                                                    .petWindowId = std::nullopt,
                                                    .inputNow = false,
                                                    .eligible = false,
                                                    .now = t,
                                                    .frontWindowWidth = 0,
                                                    .petSize = petSize(),
                                                    .dwellSeconds = services_.params.value("followWindowDwellSeconds"),
                                                    .cooldownSeconds = services_.params.value("followWindowCooldownSeconds")});
}

bool PlaygroundWorld::tickWatchWriting(double t, bool /*settledOnRowPerch*/) {
    // Keys pressed anywhere on the desktop: the typing companion's monitor counts them only
    // while the companion is switched on, the desktop's input source whenever it listens, so
    // either count moving is a key (the sum of two growing counters changes with each).
    std::uint32_t tick = typing_->hubKeyInputTick();
    // The cast and the unsigned sum may wrap around. That does no harm, because the total is only
    // tested for being different from the previous one, never for being larger.
    if (directPlayInput_) tick += static_cast<std::uint32_t>(directPlayInput_->activity().keyPresses);
    const std::uint32_t previous = lastWatchWritingKeyTick_;
    // Stored ahead of every return, so a key press is reported to the planner once. Ticks that
    // never get here leave the old total standing, and the keys typed meanwhile show up as a
    // single change on the next call.
    lastWatchWritingKeyTick_ = tick;
    // Being blocked does not end the method: the planner is still told about the key change,
    // together with the fact that no watch may start now.
    const bool blocked = !directCapabilities_ || !directCapabilities_->isUiSteppingActive() ||
                         directPlayFamilies_.scanInFlight(F::watchWriting) || directPlayEnvironmentBlocked() ||
                         typing_->hubCompanionEngaged() || !quietPeriodPassed(t) || !isRestingForDirectPlay() ||
                         director_->presence().value() == PelkoPresence::dozing || isShowingWandTutorial_.value() ||
                         isWandActive() || clipStage_->isPlayingOrPreparing() || isReduceMotion();
    if (!std::isfinite(t)) return false;
    // A setting that is not finite becomes 20 seconds, and anything below one second is raised to
    // 1, so 0.2 gives 1.
    const double pause = std::max(finiteOr(services_.params.value("watchWritingPauseSeconds"), 20.0), 1.0);
    if (!watchWritingPlanner_.shouldStartWatch(tick != previous, !blocked, t, pause)) return false;
    // The typed mark is cleared once the planner has said yes, before the family is called, so it
    // is gone even if the start comes to nothing.
    watchWritingPlanner_.hasTyped = false;
    typing_->hubNoteNextTypingAction("watchWriting", t);
    // The start's own result is not looked at: the tick counts as used even if the family declines
    // or is not registered.
    if (DirectPlayFamily* watch = directPlayFamilies_.get(F::watchWriting)) watch->start(t, std::nullopt);
    return true;
}

// Returns true when the planner decides to follow, which ends the scheduler's tick. The planner is
// updated on blocked ticks and without a front window too, so it sees every change that could
// break the dwell.
bool PlaygroundWorld::tickFollowWindow(double t) {
    const std::optional<DirectPlayWindowTarget> front = hubFrontWindow();
    const bool recentInput = [&] {
        const double since = hubSecondsSinceLastInput();
        // Infinity, meaning no input known, fails the finite test and counts as not recent;
        // exactly 1.8 seconds still counts.
        return std::isfinite(since) && since <= kRecentInputSeconds;
    }();
    const K kind = activity_.value().kind;
    // The quiet time is not tested here because tickDirectPlays has already returned while it
    // lasts. A call from elsewhere would have to check it first.
    const bool blocked = directPlayEnvironmentBlocked() || typing_->hubCompanionEngaged() || kind == K::typingCompanion ||
                         typing_->hubCompanionBusy(t) || directPlayFamilies_.scanInFlight(F::uiStepping) ||
                         !isRestingForDirectPlay() || director_->presence().value() == PelkoPresence::dozing ||
                         isShowingWandTutorial_.value() || isWandActive() || clipStage_->isPlayingOrPreparing() ||
                         isReduceMotion();
    if (!std::isfinite(t)) return false;
    // Widened to the planner's signed 64-bit ids, which hold any 32-bit window id without change.
    // An empty value means the pet sits on no window.
    std::optional<std::int64_t> perched;
    if (const auto id = perchedWindowID()) perched = static_cast<std::int64_t>(*id);
    const bool go = followWindowPlanner_.update(
        MacFollowWindowTick{.frontWindowId = front ? static_cast<std::int64_t>(front->windowID) : 0,
                            .petWindowId = perched,
                            .inputNow = recentInput,
                            .eligible = !blocked,
                            .now = t,
                            .frontWindowWidth = front ? front->playgroundRect.width() : 0,
                            .petSize = services_.params.value("petSizePt") * petProfile().sizeScale,
                            .dwellSeconds = services_.params.value("followWindowDwellSeconds"),
                            .cooldownSeconds = services_.params.value("followWindowCooldownSeconds")});
    // The window is tested again next to the planner's answer, so the start below is never handed
    // an empty target.
    if (!go || !front) return false;
    typing_->hubNoteNextTypingAction("followWindow", t);
    // The family receives the same window reading the planner judged, not a fresh query that might
    // name another window.
    if (DirectPlayFamily* follow = directPlayFamilies_.get(F::followWindow)) follow->start(t, front);
    return true;
}

}  // namespace nappaw
