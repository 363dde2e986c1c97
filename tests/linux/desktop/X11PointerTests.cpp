// The pointer query and the desktop-wide pointer monitor on a private Xvfb, driven by
// XTest input.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <iostream>

#include "support/privatedesktop/PrivateDesktop.hpp"
#include "desktop/shell/PlaygroundCoordinator.hpp"
#include "support/privatedesktop/PumpLoop.hpp"
#include "linux/X11GlobalPointerMonitor.hpp"
#include "linux/X11PanelWindow.hpp"
#include "linux/X11PointerState.hpp"
#include "platform/fake/ManualRunLoop.hpp"

using namespace nappaw;
using nappaw::testing::PrivateDesktop;
using nappaw::testing::pumpUntil;
using Kind = GlobalPointerEvent::Kind;

namespace {

constexpr std::uint32_t kShiftL = 0xffe1, kAltL = 0xffe9, kSuperL = 0xffeb;

std::unique_ptr<PrivateDesktop> startDesktop() {
    std::string why;
    auto desktop = PrivateDesktop::start(PrivateDesktop::Manager::none, &why);
    if (!desktop) std::cerr << "skipped: " << why << "\n";
    return desktop;
}

// A pointer state that follows the monitor's input, on a clock the test moves.
struct FollowedPointer {
    explicit FollowedPointer(PrivateDesktop& desktop)
        : desktop(desktop), monitor(loop, desktop.display(), 0), pointer(desktop.display()) {
        pointer.followInput(monitor, [this] { return now; });
        listening = monitor.addMonitor([](const GlobalPointerEvent&) {});
    }
    // Input reaches the monitor's reader thread a moment after the server took it.
    template <class F>
    bool inputSeen(F&& makeInput) {
        const auto before = monitor.inputSerial();
        makeInput();
        return pumpUntil(loop, [&] { return monitor.inputSerial() != before; });
    }
    // A program moving the pointer: no input.
    void warp(int x, int y) {
        xcb_warp_pointer(desktop.connection(), XCB_NONE, desktop.root(), 0, 0, 0, 0, static_cast<std::int16_t>(x),
                         static_cast<std::int16_t>(y));
        desktop.sync();
    }

    PrivateDesktop& desktop;
    ManualRunLoop loop;
    X11GlobalPointerMonitor monitor;
    X11PointerState pointer;
    double now = 100;
    Subscription listening;
};

}  // namespace

TEST(X11PointerState, ReportsPositionButtonsAndModifiers) {
    auto desktop = startDesktop();
    if (!desktop) GTEST_SKIP();
    X11PointerState pointer(desktop->display());
    ASSERT_TRUE(pointer.available());

    desktop->movePointer(321, 123);
    desktop->key(desktop->keycodeFor(kShiftL), true);
    desktop->key(desktop->keycodeFor(kSuperL), true);
    desktop->button(1, true);
    desktop->button(3, true);
    auto snapshot = pointer.query();
    ASSERT_TRUE(snapshot);
    EXPECT_EQ(snapshot->location, (Point{321, 123}));
    EXPECT_EQ(snapshot->buttons, pointer::kLeftButton | pointer::kRightButton);
    EXPECT_EQ(snapshot->modifiers, pointer::kShift | pointer::kCommand);

    desktop->button(3, false);
    desktop->button(1, false);
    desktop->key(desktop->keycodeFor(kSuperL), false);
    desktop->key(desktop->keycodeFor(kShiftL), false);
    desktop->key(desktop->keycodeFor(kAltL), true);
    snapshot = pointer.query();
    ASSERT_TRUE(snapshot);
    EXPECT_EQ(snapshot->buttons, 0u);
    EXPECT_EQ(snapshot->modifiers, pointer::kOption);
    desktop->key(desktop->keycodeFor(kAltL), false);
}

TEST(X11PointerState, ReusesAnAnswerUntilInputArrivesOrItGetsOld) {
    auto desktop = startDesktop();
    if (!desktop) GTEST_SKIP();
    FollowedPointer followed(*desktop);
    ASSERT_TRUE(followed.listening);
    auto& pointer = followed.pointer;
    auto& now = followed.now;
    auto inputSeen = [&](auto&& makeInput) { return followed.inputSeen(makeInput); };
    auto warp = [&](int x, int y) { followed.warp(x, y); };

    ASSERT_TRUE(inputSeen([&] { desktop->movePointer(100, 100); }));
    EXPECT_EQ(pointer.query()->location, (Point{100, 100}));
    const auto asked = pointer.roundTrips();
    warp(200, 200);
    now += X11PointerState::kMaxReuseSeconds / 2;
    EXPECT_EQ(pointer.query()->location, (Point{100, 100}));
    EXPECT_EQ(pointer.roundTrips(), asked);
    // Too old: asked again.
    now += X11PointerState::kMaxReuseSeconds;
    EXPECT_EQ(pointer.query()->location, (Point{200, 200}));
    EXPECT_EQ(pointer.roundTrips(), asked + 1);

    // Moves, buttons and modifier changes make the next question go to the server.
    ASSERT_TRUE(inputSeen([&] { desktop->movePointer(300, 300); }));
    EXPECT_EQ(pointer.query()->location, (Point{300, 300}));
    ASSERT_TRUE(inputSeen([&] { desktop->button(1, true); }));
    EXPECT_EQ(pointer.query()->buttons, pointer::kLeftButton);
    ASSERT_TRUE(inputSeen([&] { desktop->button(1, false); }));
    ASSERT_TRUE(inputSeen([&] { desktop->key(desktop->keycodeFor(kShiftL), true); }));
    EXPECT_EQ(pointer.query()->modifiers, pointer::kShift);
    ASSERT_TRUE(inputSeen([&] { desktop->key(desktop->keycodeFor(kShiftL), false); }));
    EXPECT_EQ(pointer.query()->modifiers, 0u);

    // While nobody listens to the monitor, every question is asked.
    followed.listening.reset();
    warp(400, 400);
    EXPECT_EQ(pointer.query()->location, (Point{400, 400}));
    warp(410, 410);
    EXPECT_EQ(pointer.query()->location, (Point{410, 410}));
}

// The panel's hit check may take an answer as old as its still pointer's reuse while no
// input came; a plain question asks again after its shorter reuse.
TEST(X11PointerState, AQuestionThatMayWaitTakesAnOlderAnswerUntilInputArrives) {
    auto desktop = startDesktop();
    if (!desktop) GTEST_SKIP();
    FollowedPointer followed(*desktop);
    ASSERT_TRUE(followed.listening);
    auto& pointer = followed.pointer;
    constexpr double kMayWait = PlaygroundCoordinator::kStillPointerReuseSeconds;
    ASSERT_TRUE(followed.inputSeen([&] { desktop->movePointer(100, 100); }));
    ASSERT_EQ(pointer.query()->location, (Point{100, 100}));
    const auto asked = pointer.roundTrips();

    followed.warp(200, 200);
    followed.now += X11PointerState::kMaxReuseSeconds * 2;  // older than a plain question takes
    EXPECT_EQ(pointer.queryReusing(kMayWait)->location, (Point{100, 100}));
    EXPECT_EQ(pointer.roundTrips(), asked);
    EXPECT_EQ(pointer.query()->location, (Point{200, 200}));
    EXPECT_EQ(pointer.roundTrips(), asked + 1);

    // Input since the answer: asked again.
    ASSERT_TRUE(followed.inputSeen([&] { desktop->movePointer(300, 300); }));
    EXPECT_EQ(pointer.queryReusing(kMayWait)->location, (Point{300, 300}));
    EXPECT_EQ(pointer.roundTrips(), asked + 2);
    // Older than it allows: asked again.
    followed.warp(350, 350);
    followed.now += kMayWait;
    EXPECT_EQ(pointer.queryReusing(kMayWait)->location, (Point{350, 350}));
    EXPECT_EQ(pointer.roundTrips(), asked + 3);
}

// The panel's hit check at rest takes the answer to the question its last beat sent ahead:
// no beat waits for the server after the first, a pointer a program moved (which makes no
// input) is found within two beats, and input or a late beat makes the next one ask afresh.
TEST(X11PointerState, ABeatAtRestTakesTheAnswerToTheQuestionTheLastBeatSentAhead) {
    auto desktop = startDesktop();
    if (!desktop) GTEST_SKIP();
    FollowedPointer followed(*desktop);
    ASSERT_TRUE(followed.listening);
    auto& pointer = followed.pointer;
    constexpr double kBeat = PlaygroundCoordinator::kRestingHitCheckSeconds;
    constexpr double kAge = PlaygroundCoordinator::kRestingPointerAgeSeconds;
    // Each beat comes a quarter second after the last, long after the answer came in.
    const auto beat = [&] {
        EXPECT_TRUE(pumpUntil(followed.loop, [&] { return !pointer.awaitingAhead(); }));
        followed.now += kBeat;
        return pointer.queryAhead(kAge).value_or(PointerSnapshot{}).location;
    };
    ASSERT_TRUE(followed.inputSeen([&] { desktop->movePointer(100, 100); }));
    EXPECT_EQ(pointer.queryAhead(kAge)->location, (Point{100, 100}));  // none was out ahead
    const auto waited = pointer.waits();
    for (int i = 0; i < 8; ++i) EXPECT_EQ(beat(), (Point{100, 100}));
    EXPECT_EQ(pointer.waits(), waited);

    followed.warp(600, 400);
    beat();  // its answer may have been given before the warp
    EXPECT_EQ(beat(), (Point{600, 400}));
    EXPECT_EQ(pointer.waits(), waited);

    ASSERT_TRUE(followed.inputSeen([&] { desktop->movePointer(300, 300); }));
    EXPECT_EQ(beat(), (Point{300, 300}));
    EXPECT_EQ(pointer.waits(), waited + 1);
    followed.warp(350, 350);
    followed.now += kAge;
    EXPECT_EQ(beat(), (Point{350, 350}));
    EXPECT_EQ(pointer.waits(), waited + 2);
    EXPECT_EQ(beat(), (Point{350, 350}));  // and a question goes ahead again

    // A plain question while one is out ahead is asked and answered as before, and its
    // answer, newer than the one sent ahead, is the one the next beat takes.
    followed.warp(20, 30);
    followed.now += X11PointerState::kMaxReuseSeconds * 2;
    EXPECT_EQ(pointer.query()->location, (Point{20, 30}));
    followed.now += kBeat - X11PointerState::kMaxReuseSeconds * 2;
    EXPECT_EQ(pointer.queryAhead(kAge)->location, (Point{20, 30}));
    EXPECT_EQ(beat(), (Point{20, 30}));
    EXPECT_EQ(pointer.waits(), waited + 3);
}

TEST(X11GlobalPointerMonitor, RawPressesMovesAndModifierChangesArriveOnTheMainActor) {
    auto desktop = startDesktop();
    if (!desktop) GTEST_SKIP();
    ManualRunLoop loop;
    constexpr std::int32_t kOwnPID = 777;
    X11GlobalPointerMonitor monitor(loop, desktop->display(), kOwnPID);
    ASSERT_TRUE(monitor.available());
    // A window of "this process": presses over it belong to the local monitor.
    PrivateDesktop::WindowPlan own;
    own.frame = {0, 0, 100, 100};
    own.pid = kOwnPID;
    ASSERT_TRUE(desktop->createWindow(own));

    std::vector<GlobalPointerEvent> events;
    auto subscription = monitor.addMonitor([&](const GlobalPointerEvent& e) { events.push_back(e); });
    ASSERT_TRUE(subscription);
    auto count = [&](Kind kind) { return std::ranges::count(events, kind, &GlobalPointerEvent::kind); };

    desktop->click(50, 50, 1);  // over our own window: not reported
    // The monitor looks where the pointer is just after a press; Shift, pressed without
    // moving, is reported only after that look, so the pointer stays until then.
    desktop->key(desktop->keycodeFor(kShiftL), true);
    desktop->key(desktop->keycodeFor(kShiftL), false);
    ASSERT_TRUE(pumpUntil(loop, [&] { return count(Kind::modifiersChanged) >= 2; }));
    desktop->click(500, 400, 3);  // elsewhere
    ASSERT_TRUE(pumpUntil(loop, [&] { return count(Kind::release) >= 1; }));
    std::vector<GlobalPointerEvent> buttons;
    std::ranges::copy_if(events, std::back_inserter(buttons),
                         [](const auto& e) { return e.kind == Kind::press || e.kind == Kind::release; });
    // Each carries the server's time of its event, as the toolkit's own event would.
    ASSERT_EQ(buttons.size(), 2u);
    EXPECT_NE(buttons[0].serverTime, 0u);
    EXPECT_GE(buttons[1].serverTime, buttons[0].serverTime);
    for (auto& e : buttons) e.serverTime = 0;
    EXPECT_EQ(buttons, (std::vector<GlobalPointerEvent>{{Kind::press, PointerButton::right, 0},
                                                        {Kind::release, PointerButton::right, 0}}));
    EXPECT_GE(count(Kind::moved), 1);

    // Modifiers, never keys: Alt down and up, a letter in between changes nothing.
    events.clear();
    desktop->key(desktop->keycodeFor(kAltL), true);
    desktop->key(desktop->keycodeFor('a'), true);
    desktop->key(desktop->keycodeFor('a'), false);
    desktop->key(desktop->keycodeFor(kAltL), false);
    ASSERT_TRUE(pumpUntil(loop, [&] { return count(Kind::modifiersChanged) >= 2; }));
    EXPECT_EQ(events, (std::vector<GlobalPointerEvent>{{Kind::modifiersChanged, PointerButton::left, pointer::kOption},
                                                       {Kind::modifiersChanged, PointerButton::left, 0}}));

    // Without a monitor nothing more arrives.
    subscription.reset();
    events.clear();
    desktop->click(600, 400, 1);
    desktop->click(50, 50, 1);
    desktop->key(desktop->keycodeFor(kShiftL), true);
    desktop->key(desktop->keycodeFor(kShiftL), false);
    loop.runPending();
    // A fresh monitor sees the next click, and only that one: the earlier input was
    // not queued for it.
    std::vector<GlobalPointerEvent> later;
    auto again = monitor.addMonitor([&](const GlobalPointerEvent& e) { later.push_back(e); });
    desktop->click(700, 400, 2);
    ASSERT_TRUE(pumpUntil(loop, [&] {
        return std::ranges::count(later, Kind::release, &GlobalPointerEvent::kind) >= 1;
    }));
    EXPECT_TRUE(events.empty());
    EXPECT_EQ(std::ranges::count(later, Kind::press, &GlobalPointerEvent::kind), 1);
    EXPECT_EQ(std::ranges::find(later, Kind::press, &GlobalPointerEvent::kind)->button, PointerButton::middle);
    EXPECT_EQ(std::ranges::count(later, Kind::modifiersChanged, &GlobalPointerEvent::kind), 0);
}

// An armed window gets its region from the reader itself, before the move reaches the
// main actor, on a screen of two pixels per point; once, until armed again.
TEST(X11GlobalPointerMonitor, AMoveOntoAnArmedShapeSetsTheWindowsInputRegionBeforeItIsReported) {
    auto desktop = startDesktop();
    if (!desktop) GTEST_SKIP();
    ManualRunLoop loop;
    auto space = std::make_shared<SharedDesktopPixelSpace>();
    space->set(DesktopPixelSpace({PixelScreen{Rect(0, 0, 1280, 800), 2}}));
    X11GlobalPointerMonitor monitor(loop, desktop->display(), 0, space);
    ASSERT_TRUE(monitor.available());
    X11PanelWindow shapes(desktop->display());
    PrivateDesktop::WindowPlan plan;
    plan.frame = {0, 0, 600, 400};
    const xcb_window_t window = desktop->createWindow(plan);
    ASSERT_NE(window, 0u);
    ASSERT_TRUE(shapes.setInputRegion(window, {}));

    int moves = 0;
    bool capturedBeforeTheMove = false;
    auto subscription = monitor.addMonitor([&](const GlobalPointerEvent& e) {
        if (e.kind != Kind::moved) return;
        ++moves;
        const auto region = shapes.inputRegion(window);
        capturedBeforeTheMove = capturedBeforeTheMove || (region && !region->empty());
    });
    const std::vector<Rect> region{{190, 190, 130, 130}};
    monitor.armArrivalCapture(ArrivalCapture{.window = window,
                                             .regionPixels = region,
                                             .shapes = {ArrivalHitShape::filling({100, 100, 50, 50})},
                                             .heldModifiersThatPass = pointer::kCommand});
    auto moveAndWait = [&](int x, int y) {
        const int before = moves;
        desktop->movePointer(x, y);
        return pumpUntil(loop, [&] { return moves > before; });
    };

    // 120 pixels are 60 points: beside the shape (in pixels it would be on it).
    ASSERT_TRUE(moveAndWait(120, 120));
    EXPECT_EQ(shapes.inputRegion(window), std::vector<Rect>{});
    EXPECT_FALSE(monitor.takeArrivalCaptured());
    // With the pass-through key held nothing is taken either.
    desktop->key(desktop->keycodeFor(kSuperL), true);
    ASSERT_TRUE(moveAndWait(250, 250));
    EXPECT_EQ(shapes.inputRegion(window), std::vector<Rect>{});
    desktop->key(desktop->keycodeFor(kSuperL), false);
    ASSERT_TRUE(moveAndWait(120, 120));

    // 250 pixels are 125 points: on it.
    ASSERT_TRUE(moveAndWait(250, 250));
    EXPECT_EQ(shapes.inputRegion(window), region);
    EXPECT_TRUE(capturedBeforeTheMove) << "the move was reported before the region was set";
    EXPECT_TRUE(monitor.takeArrivalCaptured());
    EXPECT_FALSE(monitor.takeArrivalCaptured());

    // Spent: the next arrival leaves the region as the main actor set it.
    ASSERT_TRUE(shapes.setInputRegion(window, {}));
    ASSERT_TRUE(moveAndWait(120, 120));
    ASSERT_TRUE(moveAndWait(260, 260));
    EXPECT_EQ(shapes.inputRegion(window), std::vector<Rect>{});
    EXPECT_FALSE(monitor.takeArrivalCaptured());
}

TEST(X11GlobalPointerMonitor, UnavailableWithoutADisplay) {
    ManualRunLoop loop;
    X11GlobalPointerMonitor monitor(loop, ":98765", ::getpid());
    EXPECT_FALSE(monitor.available());
    EXPECT_FALSE(monitor.addMonitor([](const GlobalPointerEvent&) {}));
    X11PointerState pointer(":98765");
    EXPECT_FALSE(pointer.available());
    EXPECT_FALSE(pointer.query());
}

// The pointer is read in root pixels and told in the screens' points.
TEST(X11PointerState, TellsTheLocationInPointsOfTheScreensRatio) {
    auto desktop = startDesktop();
    if (!desktop) GTEST_SKIP();
    struct Case {
        double ratio;
        Point points;
    };
    const Case cases[] = {{1, {1000, 500}}, {1.25, {800, 400}}, {2, {500, 250}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ratio);
        auto space = std::make_shared<SharedDesktopPixelSpace>();
        space->set(DesktopPixelSpace({PixelScreen{Rect(0, 0, 1280, 800), c.ratio}}));
        X11PointerState pointer(desktop->display(), space);
        desktop->movePointer(1000, 500);
        const auto snapshot = pointer.query();
        ASSERT_TRUE(snapshot);
        EXPECT_EQ(snapshot->location, c.points);
    }
}
