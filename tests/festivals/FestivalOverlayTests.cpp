#include <gtest/gtest.h>

#include <cmath>

#include "festivals/FestivalClock.hpp"
#include "festivals/MacFestivalOverlayState.hpp"
#include "platform/fake/FakeReduceMotionSetting.hpp"
#include "platform/fake/FakeWindowList.hpp"
#include "platform/fake/ManualRunLoop.hpp"

namespace nappaw {
namespace {

constexpr std::int32_t kOwnPID = 4242;
constexpr double kCanvasW = 1440;
constexpr double kCanvasH = 900;

const Calendar& testCalendar() {
    static const Calendar calendar = Calendar::fixed("UTC0");
    return calendar;
}

std::int64_t at(int year, int month, int day, int hour = 12, int minute = 0, int second = 0) {
    return testCalendar().epochMillisOf({year, month, day, hour, minute, second, 1});
}

DesktopWindow windowAt(Rect bounds, std::int32_t pid = 77) {
    DesktopWindow w;
    w.id = static_cast<DesktopWindowId>(bounds.minX() * 7 + bounds.minY() * 13 + 1);
    w.ownerPID = pid;
    w.bounds = bounds;
    return w;
}

class FestivalOverlay : public ::testing::Test {
protected:
    void startOn(std::int64_t epochMillis) {
        loop = std::make_unique<ManualRunLoop>(1000.0, epochMillis);
        overlay = std::make_unique<MacFestivalOverlayState>(MacFestivalOverlayServices{
            .loop = loop.get(), .calendar = testCalendar(), .windows = &windows, .ownPID = kOwnPID});
    }
    // One frame at the loop's time, as the clock gives it.
    void frame(double advanceSeconds = 1.0 / 30) {
        loop->advance(advanceSeconds);
        overlay->tick(loop->epochMillis(), kCanvasW, kCanvasH);
    }

    FakeWindowList windows;
    std::unique_ptr<ManualRunLoop> loop;
    std::unique_ptr<MacFestivalOverlayState> overlay;
};

TEST_F(FestivalOverlay, SeasonAndPhaseComeFromTheDateOfCreation) {
    struct Case {
        std::int64_t created;
        FestivalSeason season;
        FestivalWarmupPhase phase;
        bool visible;
    };
    const Case cases[] = {
        {at(2026, 12, 20), FestivalSeason::christmas, FestivalWarmupPhase::liveFestival, true},
        {at(2027, 1, 22), FestivalSeason::chineseNewYear, FestivalWarmupPhase::bareTeaser, true},
        {at(2027, 3, 1), FestivalSeason::none, FestivalWarmupPhase::bareTeaser, false},
    };
    for (const Case& c : cases) {
        startOn(c.created);
        EXPECT_EQ(overlay->state()->season, c.season);
        EXPECT_EQ(overlay->effectiveSeason(), c.season);
        EXPECT_EQ(overlay->effectivePhase(), c.phase);
        EXPECT_EQ(overlay->isVisible(), c.visible);
        EXPECT_EQ(overlay->state()->coopPercent, 0);
        EXPECT_TRUE(overlay->state()->weatherEnabled);
        EXPECT_EQ(overlay->simulator().flakes.size(), 54u);
    }
}

TEST_F(FestivalOverlay, TheFirstFrameStepsAThirtiethAndScansAtOnce) {
    startOn(at(2026, 12, 20));
    const auto before = overlay->simulator();
    overlay->tick(loop->epochMillis(), kCanvasW, kCanvasH);
    EXPECT_DOUBLE_EQ(overlay->simulator().elapsed, 1.0 / 30);
    EXPECT_EQ(windows.queries, 1);
    EXPECT_EQ(overlay->lastTickMillis(), loop->epochMillis());
    // Christmas snow falls.
    EXPECT_GT(overlay->simulator().flakes[0].y, before.flakes[0].y);

    // Frames within 1.2 s do not scan again; the one at 1.2 s does.
    for (int i = 0; i < 5; ++i) frame(0.2);
    EXPECT_EQ(windows.queries, 1);
    frame(0.2);
    EXPECT_EQ(windows.queries, 2);
}

TEST_F(FestivalOverlay, NewYearFlecksDriftUpward) {
    startOn(at(2027, 1, 22));
    const auto before = overlay->simulator().flakes[0];
    overlay->tick(loop->epochMillis(), kCanvasW, kCanvasH);
    const auto after = overlay->simulator().flakes[0];
    EXPECT_NEAR(after.y - before.y, -0.45 * (0.55 + 0.72 * before.depth) * before.speed / 30, 1e-9);
}

TEST_F(FestivalOverlay, AHiddenOverlayOrATinyCanvasNeverSteps) {
    startOn(at(2026, 12, 20));
    frame();
    ASSERT_TRUE(overlay->lastTickMillis());
    const auto before = overlay->simulator();
    overlay->tick(loop->epochMillis() + 33, 10, 500);
    EXPECT_EQ(overlay->simulator(), before);
    EXPECT_FALSE(overlay->lastTickMillis());

    startOn(at(2027, 3, 1));
    windows.queries = 0;
    const auto still = overlay->simulator();
    frame();
    EXPECT_EQ(overlay->simulator(), still);
    EXPECT_FALSE(overlay->lastTickMillis());
    EXPECT_EQ(windows.queries, 0);

    startOn(at(2026, 12, 20));
    auto state = overlay->state().value();
    state.weatherEnabled = false;
    overlay->setState(state);
    EXPECT_FALSE(overlay->isVisible());
}

// The season follows the date while the app runs (it used to be fixed at start).
TEST_F(FestivalOverlay, TheSeasonMovesWithTheDateAtMidnight) {
    startOn(at(2026, 12, 3, 23, 59, 0));
    EXPECT_FALSE(overlay->isVisible());
    std::uint64_t changes = 0;
    const auto sub = overlay->willChange().subscribe([&](std::uint64_t) { ++changes; });
    loop->advance(61);  // the midnight watch runs though no frame comes while nothing shows
    EXPECT_EQ(overlay->state()->season, FestivalSeason::christmas);
    EXPECT_EQ(overlay->effectivePhase(), FestivalWarmupPhase::bareTeaser);
    EXPECT_TRUE(overlay->isVisible());
    EXPECT_GE(changes, 1u);

    // Each later midnight moves the phase along and tells the views.
    loop->advance(6 * 86400);
    EXPECT_EQ(overlay->effectivePhase(), FestivalWarmupPhase::ambientDecor);
    const auto seen = changes;
    loop->advance(86400);
    EXPECT_GT(changes, seen);
}

TEST_F(FestivalOverlay, AStateThatIgnoresTheCalendarShowsOnlyPreviews) {
    loop = std::make_unique<ManualRunLoop>(1000.0, at(2026, 12, 20));
    overlay = std::make_unique<MacFestivalOverlayState>(MacFestivalOverlayServices{
        .loop = loop.get(), .calendar = testCalendar(), .windows = &windows, .ownPID = kOwnPID, .followsCalendar = false});
    EXPECT_EQ(overlay->state()->season, FestivalSeason::none);
    EXPECT_FALSE(overlay->isVisible());
    // Neither a frame on a new day nor the midnight watch brings the season.
    frame();
    loop->advance(2 * 86400);
    overlay->tick(loop->epochMillis(), kCanvasW, kCanvasH);
    EXPECT_EQ(overlay->state()->season, FestivalSeason::none);
    EXPECT_FALSE(overlay->isVisible());
    // A card still previews, and a second tap clears it.
    overlay->togglePreview("event.xmas2026");
    EXPECT_TRUE(overlay->isVisible());
    EXPECT_EQ(overlay->effectiveSeason(), FestivalSeason::christmas);
    overlay->togglePreview("event.xmas2026");
    EXPECT_FALSE(overlay->isVisible());
}

TEST_F(FestivalOverlay, ARunningOverlayLeavesChristmasForTheNewYearSeason) {
    startOn(at(2026, 12, 31, 23, 0));
    frame();
    EXPECT_EQ(overlay->effectiveSeason(), FestivalSeason::christmas);
    // Wall clock jumps (a machine woken from sleep): the next frame takes the new date.
    loop->setEpochMillis(at(2027, 1, 1, 9));
    overlay->tick(loop->epochMillis(), kCanvasW, kCanvasH);
    EXPECT_EQ(overlay->state()->season, FestivalSeason::none);
    EXPECT_FALSE(overlay->lastTickMillis());
    loop->setEpochMillis(at(2027, 1, 20, 9));
    overlay->tick(loop->epochMillis(), kCanvasW, kCanvasH);
    EXPECT_EQ(overlay->state()->season, FestivalSeason::chineseNewYear);
    loop->setEpochMillis(at(2027, 2, 15, 0, 0, 1));
    overlay->tick(loop->epochMillis(), kCanvasW, kCanvasH);
    EXPECT_EQ(overlay->state()->season, FestivalSeason::none);
}

TEST_F(FestivalOverlay, EventCardsToggleThePreview) {
    startOn(at(2027, 3, 1));
    std::uint64_t changes = 0;
    const auto sub = overlay->willChange().subscribe([&](std::uint64_t) { ++changes; });

    overlay->togglePreview("event.cny2027");
    EXPECT_EQ(overlay->previewOverrideSeason().value(), FestivalSeason::chineseNewYear);
    EXPECT_EQ(overlay->effectivePhase(), FestivalWarmupPhase::interactiveProps);
    EXPECT_TRUE(overlay->isVisible());
    EXPECT_TRUE(overlay->isPreviewing("event.cny2027"));
    EXPECT_FALSE(overlay->isPreviewing("event.xmas2026"));
    EXPECT_EQ(overlay->simulator().flurryTarget, 1.0);
    EXPECT_DOUBLE_EQ(overlay->simulator().nextFlurrySwitch, overlay->simulator().elapsed + 8);
    EXPECT_EQ(overlay->simulator().ornamentAngularVel, 115);
    EXPECT_EQ(changes, 1u);

    overlay->togglePreview("event.xmas2026");
    EXPECT_EQ(overlay->previewOverrideSeason().value(), FestivalSeason::christmas);
    EXPECT_TRUE(overlay->isPreviewing("event.xmas-special"));
    EXPECT_EQ(overlay->simulator().ornamentAngularVel, 230);
    overlay->togglePreview("event.xmas2026");
    EXPECT_EQ(overlay->previewOverrideSeason().value(), std::nullopt);
    EXPECT_EQ(overlay->previewOverridePhase().value(), std::nullopt);
    EXPECT_FALSE(overlay->isVisible());

    const auto before = overlay->simulator();
    overlay->togglePreview("event.newbie.zodu");
    EXPECT_EQ(overlay->previewOverrideSeason().value(), std::nullopt);
    EXPECT_FALSE(overlay->isPreviewing("event.newbie.zodu"));
    EXPECT_EQ(overlay->simulator(), before);
    EXPECT_EQ(changes, 3u);
}

TEST_F(FestivalOverlay, CooperationAndSeasonCodesRaiseThePhase) {
    startOn(at(2026, 12, 5));  // Christmas teaser
    const std::string christmasCode = [] {
        for (const auto& [code, season] : FestivalWarmupPolicy::redeemCodes())
            if (season == FestivalSeason::christmas) return code;
        return std::string();
    }();
    const std::string newYearCode = [] {
        for (const auto& [code, season] : FestivalWarmupPolicy::redeemCodes())
            if (season == FestivalSeason::chineseNewYear) return code;
        return std::string();
    }();
    const auto phaseWith = [&](int coop, std::vector<std::string> codes) {
        auto state = overlay->state().value();
        state.coopPercent = coop;
        state.redeemedCodes = std::move(codes);
        overlay->setState(state);
        return overlay->effectivePhase();
    };
    EXPECT_EQ(phaseWith(45, {}), FestivalWarmupPhase::ambientDecor);
    EXPECT_EQ(phaseWith(0, {newYearCode, "nonsense"}), FestivalWarmupPhase::bareTeaser);
    EXPECT_EQ(phaseWith(0, {newYearCode, "  " + christmasCode + "\n"}), FestivalWarmupPhase::interactiveProps);
    EXPECT_EQ(phaseWith(100, {christmasCode}), FestivalWarmupPhase::liveFestival);
}

TEST_F(FestivalOverlay, TheFrontMostOrdinaryWindowGetsTheDecor) {
    startOn(at(2026, 12, 20));
    const Rect chosen(100, 100, 300, 200);
    // Bottom to top: the qualifying window sits below everything that must be skipped.
    DesktopWindow floating = windowAt({500, 300, 400, 300});
    floating.layer = window_layer::kFloating;
    DesktopWindow faded = windowAt({520, 300, 400, 300});
    faded.hasAlpha = true;
    faded.alpha = 0.05;
    DesktopWindow broken = windowAt({0, 0, std::nan(""), 300});
    windows.stack = {
        windowAt(Rect(600, 400, 300, 200)),           // behind the chosen one
        windowAt(chosen),
        windowAt({700, 20, 300, 200}, 9),             // fine: its top is on the canvas
        windowAt({0, 0, kCanvasW, kCanvasH}, kOwnPID),  // our own playground panel
        windowAt({0, 0, 0.97 * kCanvasW, 0.95 * kCanvasH}),  // nearly full screen
        windowAt({300, -5, 400, 300}),                // top above the canvas
        windowAt({-400, 300, 450, 300}),              // right edge at 50
        windowAt({kCanvasW - 50, 300, 400, 300}),     // left edge too far right
        windowAt({200, 200, 259, 300}),               // too narrow
        windowAt({200, 200, 300, 159}),               // too short
        floating,
        faded,
        broken,
    };
    overlay->scanActiveWindowTop(kCanvasW, kCanvasH);
    EXPECT_EQ(overlay->activeWindowTopRect().value(), Rect(700, 20, 300, 200));

    windows.stack.erase(windows.stack.begin() + 2);
    overlay->scanActiveWindowTop(kCanvasW, kCanvasH);
    EXPECT_EQ(overlay->activeWindowTopRect().value(), chosen);

    // The chosen window's title bar comes with it: the top of the frame the manager drew.
    EXPECT_DOUBLE_EQ(overlay->activeWindowTitleHeight().value(), 0);
    ASSERT_EQ(windows.stack[1].bounds, chosen);
    windows.stack[1].frameExtents = EdgeInsets{.top = 29, .left = 1, .bottom = 1, .right = 1};
    overlay->scanActiveWindowTop(kCanvasW, kCanvasH);
    EXPECT_EQ(overlay->activeWindowTopRect().value(), chosen);
    EXPECT_DOUBLE_EQ(overlay->activeWindowTitleHeight().value(), 29);

    // A half-transparent window still counts; a smaller own window (the den) counts too.
    DesktopWindow den = windowAt({900, 300, 400, 300}, kOwnPID);
    den.hasAlpha = true;
    den.alpha = 0.5;
    windows.stack.push_back(den);
    overlay->scanActiveWindowTop(kCanvasW, kCanvasH);
    EXPECT_EQ(overlay->activeWindowTopRect().value(), Rect(900, 300, 400, 300));

    // Nothing qualifies, or no list at all: the last bounds stay.
    windows.stack = {windowAt({0, 0, kCanvasW, kCanvasH})};
    overlay->scanActiveWindowTop(kCanvasW, kCanvasH);
    EXPECT_EQ(overlay->activeWindowTopRect().value(), Rect(900, 300, 400, 300));
    windows.failReads = true;
    overlay->scanActiveWindowTop(kCanvasW, kCanvasH);
    EXPECT_EQ(overlay->activeWindowTopRect().value(), Rect(900, 300, 400, 300));
}

// Window bounds are desktop coordinates; the decor is drawn in the panel's canvas.
TEST_F(FestivalOverlay, WindowsAreFoundInThePanelsOwnCanvas) {
    startOn(at(2026, 12, 20));
    struct Case {
        Point canvasOrigin;
        Rect window;  // desktop coordinates
        std::optional<Rect> want;
    };
    const Case cases[] = {
        // A second screen to the right of the first.
        {{1920, 0}, {2020, 100, 300, 200}, Rect(100, 100, 300, 200)},
        {{1920, 0}, {100, 100, 300, 200}, std::nullopt},  // on the other screen
        // Below a 32-point top panel.
        {{0, 32}, {100, 40, 300, 200}, Rect(100, 8, 300, 200)},
        {{0, 32}, {100, 20, 300, 200}, std::nullopt},  // its top is under the panel
    };
    for (const Case& c : cases) {
        startOn(at(2026, 12, 20));
        overlay->setCanvasOrigin(c.canvasOrigin);
        windows.stack = {windowAt(c.window)};
        overlay->scanActiveWindowTop(kCanvasW, kCanvasH);
        EXPECT_EQ(overlay->activeWindowTopRect().value(), c.want)
            << c.canvasOrigin.x << "," << c.canvasOrigin.y << " " << c.window.minX() << "," << c.window.minY();
    }
}

TEST_F(FestivalOverlay, ADetachedStateStillPreviews) {
    MacFestivalOverlayState detached;
    EXPECT_FALSE(detached.isVisible());
    detached.togglePreview("event.xmas2026");
    EXPECT_TRUE(detached.isVisible());
    detached.scanActiveWindowTop(kCanvasW, kCanvasH);  // no window list: nothing happens
    EXPECT_EQ(detached.activeWindowTopRect().value(), std::nullopt);
    detached.tick(at(2027, 3, 1), kCanvasW, kCanvasH);
    EXPECT_DOUBLE_EQ(detached.simulator().elapsed, 1.0 / 30);
}

TEST_F(FestivalOverlay, TheClockRunsOnlyWhileDecorShowsAndMotionIsAllowed) {
    startOn(at(2027, 3, 1));
    FestivalClock clock(*loop, *overlay);
    clock.setCanvas({kCanvasW, kCanvasH});
    clock.setPlaygroundShown(true);
    EXPECT_FALSE(clock.running());  // no season

    overlay->togglePreview("event.xmas2026");
    EXPECT_TRUE(clock.running());
    loop->advance(1.0);
    EXPECT_NEAR(static_cast<double>(clock.frames().value()), 30, 1);
    EXPECT_NEAR(overlay->simulator().elapsed, 1.0, 0.05);

    clock.setReduceMotion(true);
    EXPECT_FALSE(clock.running());
    const double elapsed = overlay->simulator().elapsed;
    loop->advance(1.0);
    EXPECT_EQ(overlay->simulator().elapsed, elapsed);
    // A layer drawn again while paused ticks once.
    clock.tickOnce();
    EXPECT_GT(overlay->simulator().elapsed, elapsed);

    clock.setReduceMotion(false);
    EXPECT_TRUE(clock.running());
    clock.setPlaygroundShown(false);
    EXPECT_FALSE(clock.running());
    clock.setPlaygroundShown(true);
    overlay->togglePreview("event.xmas2026");
    EXPECT_FALSE(clock.running());
}

// Each frame may wait up to a screen frame for the wake-up of the pet's clocks, and the next
// is due a frame after the last one was due: thirty frames a second still.
TEST_F(FestivalOverlay, TheClocksFramesMayShareAWakeUpAndKeepTheirRate) {
    startOn(at(2026, 12, 20));
    FestivalClock clock(*loop, *overlay);
    clock.setCanvas({kCanvasW, kCanvasH});
    clock.setPlaygroundShown(true);
    ASSERT_TRUE(clock.running());
    const std::size_t askedBefore = loop->sharingTimersAsked();
    const auto framesBefore = clock.frames().value();
    loop->advance(1.0);
    EXPECT_NEAR(static_cast<double>(clock.frames().value() - framesBefore), 30, 1);
    EXPECT_NEAR(static_cast<double>(loop->sharingTimersAsked() - askedBefore), 30, 1);
    EXPECT_EQ(loop->lastSharingLateSeconds(), FestivalClock::kFrameShareSeconds);
    EXPECT_TRUE(clock.running());
}

// The frames are due on the thirtieths of a second of uptime, so every third one falls on a
// tick of the pet's resting clock (on the tenths of a second) and runs in its wake-up: snow
// over a resting cat wakes the loop thirty times a second, not forty.
TEST_F(FestivalOverlay, TheClocksFramesMeetTheRestingClocksTicks) {
    startOn(at(2026, 12, 20));
    loop->setSharesWakeUps(true);
    // The resting clock keeps to its grid of uptime, as the real loop's coarse timers do.
    loop->advance(std::ceil(loop->uptimeSeconds() / 0.1) * 0.1 - loop->uptimeSeconds());
    const TimerHandle resting = loop->scheduleRepeating(0.1, [] {}, 0.005);
    // The snow starts between two ticks, off their phase.
    loop->advance(0.04);
    FestivalClock clock(*loop, *overlay);
    clock.setCanvas({kCanvasW, kCanvasH});
    clock.setPlaygroundShown(true);
    ASSERT_TRUE(clock.running());
    loop->advance(0.5);
    const auto framesBefore = clock.frames().value();
    const std::size_t wakeUps = loop->wakeUps();
    loop->advance(2.0);
    EXPECT_NEAR(static_cast<double>(clock.frames().value() - framesBefore), 60, 1);
    EXPECT_LE(loop->wakeUps() - wakeUps, 61u) << "the snow and the resting clock woke the loop apart";
}

TEST_F(FestivalOverlay, TheClockFollowsTheDesktopsReduceMotionSetting) {
    startOn(at(2026, 12, 20));
    FakeReduceMotionSetting reduceMotion(true);
    FestivalClock clock(*loop, *overlay, reduceMotion);
    clock.setCanvas({kCanvasW, kCanvasH});
    clock.setPlaygroundShown(true);
    EXPECT_FALSE(clock.running());
    reduceMotion.set(false);
    EXPECT_TRUE(clock.running());
    reduceMotion.set(true);
    EXPECT_FALSE(clock.running());
}

}  // namespace
}  // namespace nappaw
