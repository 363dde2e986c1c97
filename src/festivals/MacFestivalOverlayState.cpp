/*
 * Keeps the season, the preview, the snow and the chosen window of the desktop decor up to date.
 * The midnight timer and the frame tick both hand the date to the same calendar step, which stores
 * the season and the span of its day. A preview lies over that stored season and hides it without
 * altering it. A visible tick rescans the windows when due and then steps the snow. Changes to
 * published fields also raise one counter, so an observer can watch that alone.
 */
#include "festivals/MacFestivalOverlayState.hpp"

#include <algorithm>
#include <cmath>
#include <ranges>

#include "platform/WindowList.hpp"

namespace nappaw {

namespace {

constexpr std::string_view kChristmasEventPrefix = "event.xmas";
constexpr std::string_view kNewYearEventPrefix = "event.cny";

// Only the start of the id counts, so any suffix after the prefix belongs to the same festival.
std::optional<FestivalSeason> seasonOfEvent(std::string_view eventID) {
    if (eventID.starts_with(kChristmasEventPrefix)) return FestivalSeason::christmas;
    if (eventID.starts_with(kNewYearEventPrefix)) return FestivalSeason::chineseNewYear;
    return std::nullopt;
}

// Window sizes and margins of the window-top decor, in points.
constexpr double kMinWindowWidth = 260;
constexpr double kMinWindowHeight = 160;
constexpr double kOwnPanelShare = 0.92;       // our own playground panel covers the canvas
constexpr double kFullScreenWidthShare = 0.96;
constexpr double kFullScreenHeightShare = 0.94;
constexpr double kEdgeMargin = 60;            // decor must have room inside the canvas
constexpr double kInvisibleAlpha = 0.05;

// Comparisons with NaN are false, so a window of NaN size would slip past the "too small" tests of
// the scan; this check has to come before them.
bool isFiniteRect(const Rect& r) {
    return std::isfinite(r.minX()) && std::isfinite(r.minY()) && std::isfinite(r.width()) &&
           std::isfinite(r.height()) && r.width() >= 0 && r.height() >= 0;
}

}  // namespace

// Without a loop nothing is applied here and no timer is set; the first tick brings the date.
MacFestivalOverlayState::MacFestivalOverlayState() : MacFestivalOverlayState(MacFestivalOverlayServices{}) {}

MacFestivalOverlayState::MacFestivalOverlayState(MacFestivalOverlayServices services)
    : services_(std::move(services)),
      state_(FestivalWarmupState(FestivalSeason::none, 0, {}, {}, true)) {
    if (services_.loop) {
        applyCalendarSeason(services_.loop->epochMillis());
        watchMidnight();
    }
}

MacFestivalOverlayState::LocalDay MacFestivalOverlayState::localDay(std::int64_t epochMillis) const {
    const LocalDateTime local = services_.calendar.local(epochMillis);
    return {local.year, local.month, local.day};
}

std::int64_t MacFestivalOverlayState::nextMidnightMillis(std::int64_t epochMillis) const {
    LocalDateTime next = services_.calendar.local(epochMillis);
    // Steps by calendar day rather than by 24 hours, as a day may last 23 or 25 hours when clocks
    // change. On 31 December the day becomes 32, so this relies on epochMillisOf carrying it into
    // January.
    next.day += 1;
    next.hour = next.minute = next.second = 0;
    return services_.calendar.epochMillisOf(next);
}

// A rising count is a new value on each call, so two changes in a row are both noticed.
void MacFestivalOverlayState::changed() { willChange_.set(willChange_.value() + 1); }

void MacFestivalOverlayState::setState(FestivalWarmupState state) {
    if (state_.set(std::move(state))) changed();
}

FestivalSeason MacFestivalOverlayState::effectiveSeason() const {
    return previewSeason_.value().value_or(state_->season);
}

bool MacFestivalOverlayState::isVisible() const {
    // A preview replaces the season but not this switch: with weatherEnabled off, even a preview
    // stays hidden.
    return state_->weatherEnabled && effectiveSeason() != FestivalSeason::none;
}

FestivalWarmupPhase MacFestivalOverlayState::effectivePhase() const {
    // The date comes from the live clock if there is a loop, else from the day of the last applied
    // season. With neither, the default 1 January gives no season and the lowest phase, which
    // progress can still raise.
    if (const auto preview = previewPhase_.value()) return *preview;
    LocalDay today;
    if (services_.loop)
        today = localDay(services_.loop->epochMillis());
    else if (seasonDay_)
        today = *seasonDay_;
    const FestivalCalendarStage stage = FestivalWarmupPolicy::calendarStage(today.month, today.day);
    const FestivalSeason season = effectiveSeason();
    // Only codes of the season on show count, so a Christmas code does nothing during the New Year
    // season. An unknown code yields an empty optional, which equals no season.
    const bool hasSeasonCode = std::ranges::any_of(state_->redeemedCodes, [season](const std::string& code) {
        return FestivalWarmupPolicy::season(code) == season;
    });
    return FestivalWarmupPolicy::phase(stage.phase, state_->coopPercent, hasSeasonCode);
}

void MacFestivalOverlayState::applyCalendarSeason(std::int64_t epochMillis) {
    const LocalDay day = localDay(epochMillis);
    seasonDay_ = day;
    seasonDayStartMillis_ = services_.calendar.startOfDay(epochMillis);
    seasonDayEndMillis_ = nextMidnightMillis(epochMillis);
    // Works on a copy and replaces only the season, so progress, codes and origins survive the
    // change of day.
    FestivalWarmupState next = state_.value();
    next.season = services_.followsCalendar ? FestivalWarmupPolicy::calendarStage(day.month, day.day).season
                                            : FestivalSeason::none;
    if (state_.set(std::move(next))) changed();
}

void MacFestivalOverlayState::watchMidnight() {
    RunLoop& loop = *services_.loop;
    const std::int64_t now = loop.epochMillis();
    const std::int64_t nextMidnight = nextMidnightMillis(now);
    // At least a second, so a calendar that answers oddly cannot spin the loop.
    const double delaySeconds = std::max(static_cast<double>(nextMidnight - now) / 1000.0, 1.0);
    midnight_ = loop.schedule(
        delaySeconds,
        [this] {
            // The season is updated first, so observers woken by the count below already see the
            // new day.
            applyCalendarSeason(services_.loop->epochMillis());
            // The phase follows the date even when the season stays.
            changed();
            // Each run arms the next one from a fresh clock reading, so long and short days need
            // no special case. If the timer fires a little early, the new delay simply leads to
            // the same midnight again.
            watchMidnight();
        },
        1.0);
}

bool MacFestivalOverlayState::isPreviewing(std::string_view eventID) const {
    const auto preview = previewSeason_.value();
    if (!preview) return false;
    const auto season = seasonOfEvent(eventID);
    return season && *season == *preview;
}

void MacFestivalOverlayState::togglePreview(std::string_view eventID) {
    const auto season = seasonOfEvent(eventID);
    // Needed before the comparison below: with no preview running, an unknown id would be empty on
    // both sides and count as a match.
    if (!season) return;
    if (previewSeason_.value() == season) {
        // Season and phase are set and cleared together, so a preview's phase is not left over the
        // calendar's season. The count is raised once, after both.
        previewSeason_.set(std::nullopt);
        previewPhase_.set(std::nullopt);
    } else {
        previewSeason_.set(season);
        previewPhase_.set(FestivalWarmupPhase::interactiveProps);
        simulator_.triggerFlurry(kPreviewFlurrySeconds);
        simulator_.nudgeOrnament(kPreviewOrnamentPush);
    }
    changed();
}

void MacFestivalOverlayState::tick(std::int64_t nowMillis, double width, double height) {
    // The season follows the date: a state made on 3 December shows Christmas from the 4th,
    // and one made in December stops showing it when the New Year season comes.
    if (!seasonDay_ || nowMillis < seasonDayStartMillis_ || nowMillis >= seasonDayEndMillis_)
        applyCalendarSeason(nowMillis);

    // Written as a negated whole so that a NaN size stops here too. Forgetting the last tick makes
    // the first frame after a hidden spell a plain 1/30 s step instead of one covering the whole
    // gap.
    if (!(isVisible() && width > kMinCanvasPt && height > kMinCanvasPt)) {
        lastTickMillis_.reset();
        return;
    }
    // May be negative if the clock was set back, or very long after a stall; step treats the first
    // as no time and caps the second at 0.05 s.
    const double dt =
        lastTickMillis_ ? static_cast<double>(nowMillis - *lastTickMillis_) / 1000.0 : kFirstStepSeconds;
    lastTickMillis_ = nowMillis;
    // The first visible tick scans at once, and later ones when 1.2 s have passed, so the window
    // list is not read on every frame.
    if (!lastWindowScanMillis_ ||
        static_cast<double>(nowMillis - *lastWindowScanMillis_) / 1000.0 >= kScanIntervalSeconds) {
        lastWindowScanMillis_ = nowMillis;
        scanActiveWindowTop(width, height);
    }
    const FestivalDrift drift =
        effectiveSeason() == FestivalSeason::chineseNewYear ? FestivalDrift::rising : FestivalDrift::falling;
    simulator_.step(drift, dt, width, height, height - 6);
}

void MacFestivalOverlayState::scanActiveWindowTop(double width, double height) {
    if (!services_.windows) return;
    WindowListOptions options;
    options.onscreenOnly = true;
    options.excludeDesktopElements = true;
    options.text = WindowText::skip;
    const auto windows = services_.windows->windows(options);
    if (!windows) return;
    const Rect canvas(0, 0, width, height);
    // The list runs bottom to top; the front-most window that qualifies wins.
    for (const DesktopWindow& window : std::views::reverse(*windows)) {
        if (window.layer != window_layer::kNormal) continue;
        if (window.hasAlpha && window.alpha <= kInvisibleAlpha) continue;
        if (!isFiniteRect(window.bounds)) continue;
        // Into canvas points; a window on another screen gets no decor on this one.
        const Rect r(window.bounds.origin - canvasOrigin_, window.bounds.size);
        if (!r.intersects(canvas)) continue;
        const double w = r.width();
        const double h = r.height();
        if (w < kMinWindowWidth || h < kMinWindowHeight) continue;
        // ownPID defaults to 0, so without the first test each window of unknown owner would pass
        // for ours when no process id was given.
        const bool ours = window.ownerPID != 0 && window.ownerPID == services_.ownPID;
        // Width and height must both be large: on a 1440 by 900 canvas our panel is skipped from
        // about 1325 by 828, another program's window from about 1382 by 846. A half-width window
        // of full height still qualifies.
        if (ours && w >= kOwnPanelShare * width && h >= kOwnPanelShare * height) continue;
        if (w >= kFullScreenWidthShare * width && h >= kFullScreenHeightShare * height) continue;
        if (r.minY() < 0) continue;  // its top edge is off the canvas
        // On a 1440-point canvas, a window ending at 60 or less, or starting at 1380 or more,
        // shows too thin a strip for decor.
        if (r.maxX() <= kEdgeMargin) continue;
        if (r.minX() >= width - kEdgeMargin) continue;
        // Set in its own statement and tested last below, so the short-circuit skips neither
        // setter and a change of both raises the count once.
        const bool titleChanged = activeWindowTitleHeight_.set(std::max(window.frameExtents.top, 0.0));
        if (activeWindowTopRect_.set(r) || titleChanged) changed();
        return;
    }
}

}  // namespace nappaw
