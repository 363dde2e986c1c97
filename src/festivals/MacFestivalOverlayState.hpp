#pragma once
// The one live object behind the festival decor on the desktop: which season and warm-up
// phase to show (from the calendar, or from an event card's preview), the snow model it
// steps on every frame, and the front-most ordinary window whose top edge gets a ledge
// and an ornament. The den's event cards and the playground's festival layers share one.
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "base/Calendar.hpp"
#include "base/Geometry.hpp"
#include "base/Published.hpp"
#include "base/RunLoop.hpp"
#include "festivals/FestivalPhysicsSimulator.hpp"
#include "festivals/FestivalWarmup.hpp"

namespace nappaw {

class WindowList;

struct MacFestivalOverlayServices {
    // The current date for the phase, and the watch that moves the season at midnight.
    // Without one the state only learns the date from its ticks.
    RunLoop* loop = nullptr;
    Calendar calendar = Calendar::system();
    // The windows whose top edges get decor; none: no window decor.
    WindowList* windows = nullptr;
    // This process, so the playground's own full-canvas panel is not taken for a window.
    std::int32_t ownPID = 0;
    // Whether the date brings its festival season; off: no season but an event card's
    // preview (a quiet desktop, as the end-to-end scenarios start the app).
    bool followsCalendar = true;
};

class MacFestivalOverlayState {
public:
    static constexpr int kFlakeCount = 54;
    static constexpr double kScanIntervalSeconds = 1.2;
    static constexpr double kFirstStepSeconds = 1.0 / 30;
    static constexpr double kMinCanvasPt = 10;  // a canvas this small or smaller never steps
    static constexpr double kPreviewFlurrySeconds = 8;
    static constexpr double kPreviewOrnamentPush = 115;  // degrees a second

    // A state that knows no clock and no windows (the den shows cards over it on its own).
    MacFestivalOverlayState();
    explicit MacFestivalOverlayState(MacFestivalOverlayServices services);
    MacFestivalOverlayState(const MacFestivalOverlayState&) = delete;
    MacFestivalOverlayState& operator=(const MacFestivalOverlayState&) = delete;

    // Published fields. The simulator and the tick dates are not: each frame must not
    // re-render the views.
    const Published<std::optional<FestivalSeason>>& previewOverrideSeason() const { return previewSeason_; }
    const Published<std::optional<FestivalWarmupPhase>>& previewOverridePhase() const { return previewPhase_; }
    const Published<FestivalWarmupState>& state() const { return state_; }
    // The front-most qualifying window in canvas points (origin at the canvas's top left).
    const Published<std::optional<Rect>>& activeWindowTopRect() const { return activeWindowTopRect_; }
    // That window's title bar (the top of the frame the manager drew), in points; 0 for none.
    const Published<double>& activeWindowTitleHeight() const { return activeWindowTitleHeight_; }
    // Desktop folders for the layers; nothing fills it yet.
    const Published<std::vector<Rect>>& desktopFolderRects() const { return desktopFolderRects_; }
    // Counts every change of a published field, and each local midnight (the phase follows
    // the date): a view that draws from this state redraws on it.
    const Published<std::uint64_t>& willChange() const { return willChange_; }

    const FestivalPhysicsSimulator& simulator() const { return simulator_; }
    std::optional<std::int64_t> lastTickMillis() const { return lastTickMillis_; }
    std::optional<std::int64_t> lastWindowScanMillis() const { return lastWindowScanMillis_; }

    void setState(FestivalWarmupState state);
    // Where the canvas's top-left corner is in desktop (X root) coordinates.
    void setCanvasOrigin(Point rootOrigin) { canvasOrigin_ = rootOrigin; }
    Point canvasOrigin() const { return canvasOrigin_; }

    FestivalSeason effectiveSeason() const;
    bool isVisible() const;
    FestivalWarmupPhase effectivePhase() const;

    // The season of the local date of epochMillis; the phase is worked out when asked.
    void applyCalendarSeason(std::int64_t epochMillis);

    bool isPreviewing(std::string_view eventID) const;
    // A tap on an event card: starts its festival's preview, moves to it from the other
    // festival's, or ends it. Ids of neither festival change nothing.
    void togglePreview(std::string_view eventID);

    // One frame of the festival clock, with the canvas size in points.
    void tick(std::int64_t nowMillis, double width, double height);
    // Refreshes activeWindowTopRect from the window list.
    void scanActiveWindowTop(double width, double height);

private:
    struct LocalDay {
        int year = 0;
        int month = 1;
        int day = 1;
        friend bool operator==(const LocalDay&, const LocalDay&) = default;
    };
    LocalDay localDay(std::int64_t epochMillis) const;
    std::int64_t nextMidnightMillis(std::int64_t epochMillis) const;
    void changed();
    void watchMidnight();

    MacFestivalOverlayServices services_;
    Published<std::optional<FestivalSeason>> previewSeason_;
    Published<std::optional<FestivalWarmupPhase>> previewPhase_;
    Published<FestivalWarmupState> state_;
    Published<std::optional<Rect>> activeWindowTopRect_;
    Published<double> activeWindowTitleHeight_{0};
    Published<std::vector<Rect>> desktopFolderRects_;
    Published<std::uint64_t> willChange_{0};
    FestivalPhysicsSimulator simulator_{kFlakeCount, 1440, 900};
    std::optional<std::int64_t> lastTickMillis_;
    std::optional<std::int64_t> lastWindowScanMillis_;
    std::optional<LocalDay> seasonDay_;  // the local day the season was taken from
    std::int64_t seasonDayStartMillis_ = 0;  // that day's span, so a tick need not convert
    std::int64_t seasonDayEndMillis_ = 0;
    Point canvasOrigin_;
    TimerHandle midnight_;
};

}  // namespace nappaw
