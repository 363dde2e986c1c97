#pragma once
// The whole state of the web play: the phase of the current play, the plan and the page
// scan it works on, the tasks and timers that serve it, the scheduler that remembers when
// each kind last ran, the word effects that may outlive a play, and the traces of the
// user's clicks, scrolls and selection that the trigger reads. The web play family
// (WebPlay.hpp) owns one for the world's whole life. Main actor only; times are uptime
// seconds, positions playground points.
//
// Generations: every asynchronous piece of a play (scan, probe, approach completion, watch
// timer, the delayed steps of the phase runner and the word capture) captures `generation`
// when it starts and does nothing when the runtime's generation differs when it runs.
//
// Tasks: a task is a TimerHandle made by makeWebPlayTask(); the work keeps the token and,
// when it resumes, finishes through finishWebPlayTask(), which tells whether the task was
// cancelled (then its slot is someone else's) and otherwise empties the slot.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "base/Geometry.hpp"
#include "base/Published.hpp"
#include "base/RunLoop.hpp"
#include "platform/LayerImage.hpp"
#include "webplay/MacWebPlayOverlayState.hpp"
#include "webplay/WebPageModel.hpp"
#include "webplay/WebPlayKinds.hpp"
#include "webplay/WebPlayScheduler.hpp"
#include "platform/AccessibilityTree.hpp"
#include "webplay/scan/MacWebElementScanner.hpp"

namespace nappaw {

// A task's slot in the runtime and the token its work keeps.
struct WebPlayTask {
    TimerHandle handle;
    std::shared_ptr<const TimerHandle::State> token;
};
inline WebPlayTask makeWebPlayTask() {
    auto state = std::make_shared<TimerHandle::State>();
    return {TimerHandle(state), state};
}
// True when the task was cancelled (its slot was emptied or given to a newer task);
// otherwise empties the slot, which still holds this task.
inline bool finishWebPlayTask(TimerHandle& slot, const std::shared_ptr<const TimerHandle::State>& token) {
    if (!token || token->cancelled) return true;
    slot = TimerHandle{};
    return false;
}

class MacWebPlayRuntime {
public:
    enum class Phase : std::uint8_t {
        idle,         // no play
        scanning,     // a page scan runs
        approaching,  // the pet travels to the perch
        staring,      // the pet looks at its target until phaseDeadlineAt
        performing,   // the play's clips run
        holding,      // the pet stays until phaseDeadlineAt
        exiting,      // the exit clip runs
    };

    // How the pet travels to the perch: the body centre at arrival and the facing wanted.
    struct ApproachKind {
        enum class Kind : std::uint8_t { leap, walk };
        Kind kind = Kind::leap;
        Point target;
        bool facingLeft = false;
        static ApproachKind leap(Point target, bool facingLeft) { return {Kind::leap, target, facingLeft}; }
        static ApproachKind walk(Point target, bool facingLeft) { return {Kind::walk, target, facingLeft}; }
        friend bool operator==(const ApproachKind&, const ApproachKind&) = default;
    };

    // A pushed word falling and coming back (set by the word capture).
    struct ActiveWordDrop {
        std::optional<LayerImage> image{};
        Rect playgroundRect{};
        std::optional<WebRgbaColor> coverColor{};
        double directionX = 1;   // the sign gives the direction of the fall
        double bounceDropY = 0;  // points
        double restoreDelay = 0;
        double startAt = 0;
    };
    // A swatted word shaking (set by the word capture).
    struct ActiveWordSwat {
        std::optional<LayerImage> image{};
        Rect playgroundRect{};
        std::optional<WebRgbaColor> coverColor{};
        double directionX = 1;
        int swatCount = 1;
        double startAt = 0;
    };

    MacWebPlayRuntime() = default;
    MacWebPlayRuntime(const MacWebPlayRuntime&) = delete;
    MacWebPlayRuntime& operator=(const MacWebPlayRuntime&) = delete;

    Phase phase = Phase::idle;
    std::uint64_t generation = 0;
    std::optional<WebPlayPlan> activePlan;
    std::optional<MacWebScanResult> activeScan;
    // The element behind the plan's target, for the live probe.
    std::optional<AccessibleElement> activeTargetElement;
    // That element's rectangle when the page was scanned: a target made up inside an element
    // (a word at the end of a line) is judged by how far its element moved since.
    std::optional<WebElementRect> activeTargetElementRect;
    std::optional<ApproachKind> activeApproach;
    // Called once by the approach step when the leap or walk ends (true: arrived).
    std::function<void(bool)> approachCompletion;
    double phaseDeadlineAt = 0;
    int waypointIndex = 0;
    TimerHandle scanTask;
    TimerHandle probeTask;
    TimerHandle reactivePollTask;
    TimerHandle sessionWatchTimer;  // the 0.65 s phase clock
    TimerHandle clickPollTimer;     // the 0.1 s click poll
    Subscription scrollMonitor;     // the desktop's wheel events
    WebPlayScheduler scheduler{};
    std::optional<ActiveWordDrop> activeWordDrop;
    std::optional<ActiveWordSwat> activeWordSwat;
    std::optional<Point> lastClickPoint;
    double lastClickAt = -1e9;
    bool lastMousePressed = false;
    std::optional<WebElementRect> lastSelectionRect;
    double selectionStableSince = 0;
    std::optional<double> scrollOnlyReadingSince;
    double lastScrollDeltaY = 0;
    double lastScrollAt = -1e9;
    double lastReactivePollAt = 0;
    std::optional<WebElementRect> perchedTextLine;

    // Ends all bookkeeping of the current play (new generation, tasks and watch stopped,
    // approach dropped, back to idle). The word effects go too only when asked; the
    // scheduler, the click, scroll and selection records and the watchers stay.
    void resetSession(bool clearWordEffects);
    // Stops the phase clock and the probe.
    void stopSessionWatch();
    // Cancels a scan in flight; a scanning runtime goes back to idle with a new generation,
    // a running play keeps its generation, probe and watch.
    void cancelTasks();
};

}  // namespace nappaw
