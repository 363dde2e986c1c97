// The web play's trigger and the user's traces it reads, in virtual time: the gates, the
// cooldown pre-check, the reactions to a click near the pet, to scrolling on a perched text
// line and to a selection held still, the scroll-only reading clock, the watchers, and the
// scan that comes back after its play was ended.
#include <cmath>
#include <optional>
#include <string>

#include "WebPlayTriggerFixture.hpp"
#include "webplay/WebPlayKinds.hpp"
#include "webplay/WebPlayScheduler.hpp"

namespace nappaw::test {

namespace {

using K = PlaygroundActivity::Kind;

class TriggerTest : public WebPlayTriggerTest {
protected:
    void SetUp() override { buildTrigger(); }
    double now() const { return loop.uptimeSeconds(); }
    // A click `age` seconds old at `offset` from the pet's feet.
    void clickNearFeet(Point offset, double age) {
        rt().lastClickPoint = Point{foot().x + offset.x, foot().y + offset.y};
        rt().lastClickAt = now() - age;
    }
};

TEST_F(TriggerTest, TheTriggerOpensAScanOnlyWhenEveryGatePasses) {
    struct Case {
        const char* what;
        std::function<void()> spoil;
    };
    const Case cases[] = {
        {"all pass", [] {}},
        {"stepping switched off", [this] { capabilities->setUiSteppingEnabled(false); }},
        {"accessibility not granted", [this] { capabilities->setAccessibilityGranted(false); }},
        {"a play runs", [this] { rt().phase = Phase::holding; }},
        {"the hub's gate: the pet is not at rest", [this] { w().setActivity(K::falling); }},
        {"the hub's gate: screen locked", [this] { idleMonitor->setScreenLocked(true); }},
        {"suppressed: full screen or sharing", [this] { idleMonitor->setFullscreenOrSharing(true); }},
        {"a password field has the focus",
         [this] {
             const AccessibleElement app = tree.addApplication(991);
             tree.focus(tree.add(app, AccessibleRole::secureTextField, Rect(10, 10, 200, 20)));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        world.reset();
        idleMonitor->setScreenLocked(false);
        idleMonitor->setFullscreenOrSharing(false);
        tree.clearDesktopFocus();
        buildTrigger();
        c.spoil();
        const Phase before = rt().phase;
        const std::uint64_t generation = rt().generation;
        const bool opened = w().webPlayFamily().tickWebPlay();
        EXPECT_EQ(opened, std::string(c.what) == "all pass");
        if (opened) {
            EXPECT_EQ(rt().phase, Phase::scanning);
            EXPECT_EQ(rt().generation, generation + 1);
            EXPECT_TRUE(rt().scanTask.active());
        } else {
            EXPECT_EQ(rt().phase, before);
            EXPECT_EQ(rt().generation, generation);
            EXPECT_FALSE(rt().scanTask.active());
        }
    }
}

TEST_F(TriggerTest, TheCooldownPreCheckLetsAReactiveKindThroughTheGlobalCooldown) {
    // Everything played 10 s ago: the global cooldown (45 s) and every own cooldown run.
    playedAll(10);
    const std::uint64_t generation = rt().generation;
    EXPECT_FALSE(w().webPlayFamily().tickWebPlay());
    EXPECT_EQ(rt().generation, generation);
    EXPECT_EQ(rt().phase, Phase::idle);

    // Surf (cooldown 18 s) off its own cooldown: the global one does not hold it.
    rt().scheduler.lastPlayAtByKind[WebPlayKind::surf] = now() - 19;
    EXPECT_TRUE(w().webPlayFamily().tickWebPlay());
    EXPECT_EQ(rt().generation, generation + 1);

    // An ambient kind needs the global cooldown and 0.45 of the repeat cooldown (54 s).
    rt().resetSession(true);
    playedAll(50);
    for (const WebPlayKind kind : WebPlayScheduler::reactiveKinds) rt().scheduler.lastPlayAtByKind[kind] = now();
    EXPECT_FALSE(w().webPlayFamily().tickWebPlay());
    rt().scheduler.lastPlayAtByKind[WebPlayKind::push] = now() - 55;
    EXPECT_TRUE(w().webPlayFamily().tickWebPlay());
}

TEST_F(TriggerTest, AClickNearThePetStartlesItOnlyWhenRecentCloseAndOffCooldown) {
    const double body = w().petSize();
    struct Case {
        const char* what;
        Point offset;
        double age;
        double startleAgo;  // seconds since the last startle
        bool scans;
    };
    const Case cases[] = {
        {"close and fresh", {body * 1.5, 0}, 0.5, 1e6, true},
        {"at the radius, a second old", {body * 2, 0}, 1.0, 1e6, true},
        {"1.3 s old", {10, 0}, 1.3, 1e6, false},
        {"farther than two bodies", {body * 1.5, body * 1.5}, 0.2, 1e6, false},
        {"startle cooling down", {10, 0}, 0.2, 21, false},
        {"startle just off cooldown", {10, 0}, 0.2, 22, true},
    };
    // Every other kind cools down, so only the reaction can open a scan... and the
    // pre-check still finds startle ready when it is.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        rt().resetSession(true);
        rt().phase = Phase::idle;
        rt().reactivePollTask.cancel();
        rt().lastReactivePollAt = now();  // no selection poll in this test
        playedAll(1);
        rt().scheduler.lastPlayAtByKind[WebPlayKind::startle] = now() - c.startleAgo;
        clickNearFeet(c.offset, c.age);
        w().webPlayFamily().tickWebPlayReactions(now());
        EXPECT_EQ(rt().phase == Phase::scanning, c.scans);
    }
}

TEST_F(TriggerTest, TheClickPollRecordsAPressOnceAtThePointerInPlaygroundPoints) {
    w().setScreenFrames(Rect(0, 40, 1440, 860), Rect(0, 0, 1440, 900));
    pointer.moveTo({300, 440});
    w().webPlayFamily().pollWebPlayClick();
    EXPECT_FALSE(rt().lastClickPoint);
    pointer.press(pointer::kLeftButton);
    w().webPlayFamily().pollWebPlayClick();
    ASSERT_TRUE(rt().lastClickPoint);
    EXPECT_EQ(*rt().lastClickPoint, (Point{300, 400}));
    EXPECT_EQ(rt().lastClickAt, now());
    // Held down: the same click.
    loop.advance(0.5);
    pointer.moveTo({500, 500});
    w().webPlayFamily().pollWebPlayClick();
    EXPECT_EQ(*rt().lastClickPoint, (Point{300, 400}));
    EXPECT_EQ(rt().lastClickAt, now() - 0.5);
    // Released and pressed again: a new click. The right button is no click.
    pointer.release(pointer::kLeftButton);
    pointer.press(pointer::kRightButton);
    w().webPlayFamily().pollWebPlayClick();
    pointer.press(pointer::kLeftButton);
    w().webPlayFamily().pollWebPlayClick();
    EXPECT_EQ(*rt().lastClickPoint, (Point{500, 460}));
    EXPECT_EQ(rt().lastClickAt, now());
}

// The poll reads only the button: a reading taken since the last input (which a press or a
// release is) tells it as it is, so the poll asks the display server only after input, not
// ten times a second while the hand is off the mouse.
TEST_F(TriggerTest, TheClickPollTakesAReadingFromSinceTheLastInput) {
    const int before = pointer.reusingQueries;
    w().webPlayFamily().pollWebPlayClick();
    EXPECT_EQ(pointer.reusingQueries, before + 1);
    EXPECT_GE(pointer.lastReuseSeconds, 1.0);
}

TEST_F(TriggerTest, ScrollingWhileThePetSitsOnATextLineStartsASurf) {
    playedAll(1);
    rt().lastReactivePollAt = now();
    const WebElementRect line(400, 560, 900, 580, WebElementKind::textLine);
    struct Case {
        const char* what;
        bool perched;
        double deltaY;
        double surfAgo;
        bool scans;
    };
    const Case cases[] = {
        {"0.4 points are noise", true, 0.4, 1e6, false},
        {"5 points while perched", true, 5, 1e6, true},
        {"a wheel notch down", true, -40, 1e6, true},
        {"not perched", false, 40, 1e6, false},
        {"surf cooling down", true, 40, 17, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        rt().resetSession(true);
        rt().lastScrollAt = -1e9;
        rt().lastScrollDeltaY = 0;
        rt().perchedTextLine = c.perched ? std::optional<WebElementRect>(line) : std::nullopt;
        rt().scheduler.lastPlayAtByKind[WebPlayKind::surf] = now() - c.surfAgo;
        w().webPlayFamily().noteWebPlayScroll(c.deltaY);
        w().webPlayFamily().tickWebPlayReactions(now());
        EXPECT_EQ(rt().phase == Phase::scanning, c.scans);
    }
    // The record keeps the scroll negated (content moves up when scrolling down).
    rt().resetSession(true);
    w().webPlayFamily().noteWebPlayScroll(40);
    EXPECT_EQ(rt().lastScrollDeltaY, -40);
    EXPECT_EQ(rt().lastScrollAt, now());
    // A scroll 1.9 s old is no longer recent.
    rt().perchedTextLine = line;
    rt().scheduler.lastPlayAtByKind[WebPlayKind::surf] = now() - 1e6;
    loop.advance(1.9);
    w().webPlayFamily().tickWebPlayReactions(now());
    EXPECT_EQ(rt().phase, Phase::idle);
}

TEST_F(TriggerTest, ASelectionHeldStillAcrossThePollStartsAPounceOnce) {
    showPage(Rect(300, 262, 90, 16));
    playedAll(1);
    rt().scheduler.lastPlayAtByKind[WebPlayKind::pounce] = now() - 1e6;
    rt().lastReactivePollAt = 0;

    // First poll: the selection is new, it only starts its stable time.
    w().webPlayFamily().tickWebPlayReactions(now());
    EXPECT_TRUE(rt().reactivePollTask.active());
    const std::uint64_t generation = rt().generation;
    loop.runPending();
    EXPECT_FALSE(rt().reactivePollTask.active());
    ASSERT_TRUE(rt().lastSelectionRect);
    EXPECT_EQ(rt().selectionStableSince, now());
    EXPECT_EQ(rt().phase, Phase::idle);
    EXPECT_EQ(rt().generation, generation);

    // Within 2.5 s no second poll runs.
    loop.advance(2.4);
    w().webPlayFamily().tickWebPlayReactions(now());
    EXPECT_FALSE(rt().reactivePollTask.active());

    // Later, unchanged: the pounce scan opens, and the scan chooses the pounce.
    loop.advance(0.1);
    w().webPlayFamily().tickWebPlayReactions(now());
    for (int i = 0; i < 5; ++i) loop.runPending();
    EXPECT_GT(rt().generation, generation);
    ASSERT_TRUE(rt().scheduler.lastPlayAtByKind.contains(WebPlayKind::pounce));
    EXPECT_EQ(rt().scheduler.lastPlayAtByKind.at(WebPlayKind::pounce), now());
}

TEST_F(TriggerTest, ASelectionThatMovesOrGoesStartsNoPounce) {
    showPage(Rect(300, 262, 90, 16));
    playedAll(1);
    rt().scheduler.lastPlayAtByKind[WebPlayKind::pounce] = now() - 1e6;
    w().webPlayFamily().tickWebPlayReactions(now());
    loop.runPending();
    const double firstSeen = rt().selectionStableSince;

    // Moved: a new selection, its time starts again.
    tree.node(focusedText).selectionBounds = Rect(320, 262, 90, 16);
    loop.advance(2.5);
    w().webPlayFamily().tickWebPlayReactions(now());
    loop.runPending();
    EXPECT_EQ(rt().phase, Phase::idle);
    EXPECT_GT(rt().selectionStableSince, firstSeen);

    // Cleared: forgotten.
    tree.node(focusedText).selection.reset();
    loop.advance(2.5);
    w().webPlayFamily().tickWebPlayReactions(now());
    loop.runPending();
    EXPECT_EQ(rt().phase, Phase::idle);
    EXPECT_FALSE(rt().lastSelectionRect);
    EXPECT_EQ(rt().selectionStableSince, 0);

    // No poll while a play runs.
    rt().phase = Phase::staring;
    loop.advance(2.5);
    w().webPlayFamily().tickWebPlayReactions(now());
    EXPECT_FALSE(rt().reactivePollTask.active());
}

TEST_F(TriggerTest, TheReadingClockCountsScrollOnlyReading) {
    // A key at the start, then quiet.
    input.pressKeys(1);
    loop.advance(30);
    rt().lastScrollAt = now() - 3;
    EXPECT_DOUBLE_EQ(w().webPlayFamily().scrollOnlyReadingSeconds(now()), 30);
    ASSERT_TRUE(rt().scrollOnlyReadingSince);
    EXPECT_DOUBLE_EQ(*rt().scrollOnlyReadingSince, now() - 30);
    loop.advance(2);
    EXPECT_DOUBLE_EQ(w().webPlayFamily().scrollOnlyReadingSeconds(now()), 32);

    // Far back, the clock starts at most 60 s back.
    rt().scrollOnlyReadingSince.reset();
    loop.advance(68);
    rt().lastScrollAt = now() - 1;
    EXPECT_DOUBLE_EQ(w().webPlayFamily().scrollOnlyReadingSeconds(now()), 60);

    // No recent scroll: 0, the start kept.
    rt().lastScrollAt = now() - 15;
    EXPECT_EQ(w().webPlayFamily().scrollOnlyReadingSeconds(now()), 0);
    EXPECT_TRUE(rt().scrollOnlyReadingSince);

    // A key pressed: 0 and forgotten; a scroll right after it starts nothing.
    input.pressKeys(1);
    loop.advance(1);
    w().webPlayFamily().noteWebPlayScroll(-40);
    EXPECT_FALSE(rt().scrollOnlyReadingSince);
    EXPECT_EQ(w().webPlayFamily().scrollOnlyReadingSeconds(now()), 0);
    EXPECT_FALSE(rt().scrollOnlyReadingSince);

    // A scroll 5 s after the key starts the reading at that scroll.
    loop.advance(4);
    w().webPlayFamily().noteWebPlayScroll(-40);
    ASSERT_TRUE(rt().scrollOnlyReadingSince);
    EXPECT_EQ(*rt().scrollOnlyReadingSince, now());
    // Under 20 s without a key the clock answers 0 and keeps its start.
    loop.advance(14);
    EXPECT_EQ(w().webPlayFamily().scrollOnlyReadingSeconds(now()), 0);
    loop.advance(2);
    w().webPlayFamily().noteWebPlayScroll(-40);
    EXPECT_DOUBLE_EQ(w().webPlayFamily().scrollOnlyReadingSeconds(now()), 16);
}

TEST_F(TriggerTest, AKeyPressedAfterTheReadingBeganEndsItEvenWhenNobodyLookedWithinFiveSeconds) {
    // Reading with the wheel since t0; a key 10 s later; nothing looks at the clock until
    // the next scroll 30 s after the key.
    input.pressKeys(1);
    loop.advance(30);
    w().webPlayFamily().noteWebPlayScroll(-40);
    const double t0 = now();
    ASSERT_EQ(rt().scrollOnlyReadingSince, t0);
    loop.advance(10);
    input.pressKeys(1);
    loop.advance(30);
    w().webPlayFamily().noteWebPlayScroll(-40);
    // The reading starts again at this scroll, not at t0 (the user typed in between).
    ASSERT_TRUE(rt().scrollOnlyReadingSince);
    EXPECT_EQ(*rt().scrollOnlyReadingSince, now());
    loop.advance(1);
    EXPECT_DOUBLE_EQ(w().webPlayFamily().scrollOnlyReadingSeconds(now()), 1);
}

TEST_F(TriggerTest, TheWatchersComeAndGoWithTheSwitchAndThePermission) {
    w().webPlayFamily().installWebPlayMonitors(true);
    EXPECT_EQ(input.wheelWatchers(), 1);
    EXPECT_TRUE(rt().clickPollTimer.active());
    w().webPlayFamily().installWebPlayMonitors(true);
    EXPECT_EQ(input.wheelWatchers(), 1);

    // The wheel reaches the records; the poll sees a click within 0.1 s.
    EXPECT_TRUE(input.wheel(-1));
    EXPECT_EQ(rt().lastScrollDeltaY, 40);
    EXPECT_EQ(rt().lastScrollAt, now());
    pointer.moveTo({200, 300});
    pointer.press(pointer::kLeftButton);
    loop.advance(0.1);
    ASSERT_TRUE(rt().lastClickPoint);
    EXPECT_NEAR(rt().lastClickAt, now(), 1e-9);

    // Not wanted, switched off or not permitted: both go, and a running play's phase
    // clock stops with them.
    struct Case {
        const char* what;
        bool wanted;
        bool stepping;
        bool granted;
    };
    const Case cases[] = {{"not wanted", false, true, true},
                          {"stepping off", true, false, true},
                          {"no accessibility", true, true, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        capabilities->setUiSteppingEnabled(true);
        capabilities->setAccessibilityGranted(true);
        w().webPlayFamily().installWebPlayMonitors(true);
        ASSERT_EQ(input.wheelWatchers(), 1);
        rt().sessionWatchTimer = loop.scheduleRepeating(0.65, [] {});
        capabilities->setUiSteppingEnabled(c.stepping);
        capabilities->setAccessibilityGranted(c.granted);
        w().webPlayFamily().installWebPlayMonitors(c.wanted);
        EXPECT_EQ(input.wheelWatchers(), 0);
        EXPECT_FALSE(rt().clickPollTimer.active());
        EXPECT_FALSE(rt().sessionWatchTimer.active());
        EXPECT_FALSE(input.wheel(1));
    }
}

TEST_F(TriggerTest, AScanThatComesBackAfterItsPlayEndedOpensNothing) {
    showPage();
    tree.dispatch = FakeAccessibilityTree::Dispatch::manual;
    ASSERT_TRUE(w().webPlayFamily().tickWebPlay());
    loop.runPending();  // the scan task starts and waits for the page's reader
    ASSERT_GT(tree.pendingWork(), 0u);
    rt().cancelTasks();
    EXPECT_EQ(rt().phase, Phase::idle);
    const std::uint64_t generation = rt().generation;
    tree.runPending();
    loop.runPending();
    EXPECT_EQ(rt().phase, Phase::idle);
    EXPECT_EQ(rt().generation, generation);
    EXPECT_FALSE(rt().activePlan);
}

TEST_F(TriggerTest, AScanWithoutAPageClosesThePlayWithoutAChoice) {
    // No window in front: the scan finds nothing and the play closes.
    const auto scheduler = rt().scheduler;
    ASSERT_TRUE(w().webPlayFamily().tickWebPlay());
    loop.runPending();
    EXPECT_EQ(rt().phase, Phase::idle);
    EXPECT_FALSE(rt().scanTask.active());
    EXPECT_EQ(rt().scheduler, scheduler);
}

TEST_F(TriggerTest, PicturesAreSampledOnlyWhenTwoAreLargeEnoughAndANapOnThemIsDue) {
    const double body = w().petSize();
    struct Case {
        const char* what;
        int largeImages;
        double napAgo;  // seconds since the last image nap
        bool sampled;
    };
    const Case cases[] = {
        {"one large picture", 1, 1e6, false},
        {"two large pictures", 2, 1e6, true},
        {"two, but the nap cools down", 2, 100, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        world.reset();
        tree.clearDesktopFocus();
        screen.requests.clear();
        buildTrigger();
        showPage();
        const AccessibleElement page = tree.node(focusedText).parent;
        // Pictures of 1.5 x 1 bodies (the least that counts), and a smaller one.
        for (int i = 0; i < c.largeImages; ++i)
            tree.add(page, AccessibleRole::image, Rect(150 + 400 * i, 380, 1.5 * body, body));
        tree.add(page, AccessibleRole::image, Rect(150, 560, 1.5 * body - 1, body));
        rt().scheduler.lastPlayAtByKind[WebPlayKind::imagenap] = now() - c.napAgo;
        ASSERT_TRUE(w().webPlayFamily().tickWebPlay());
        for (int i = 0; i < 5; ++i) loop.runPending();
        EXPECT_EQ(!screen.requests.empty(), c.sampled);
    }
}

TEST_F(TriggerTest, AClickNearThePetOnAPageEndsInAStartlePlay) {
    showPage();
    pointer.moveTo({foot().x + 20, foot().y});
    w().webPlayFamily().installWebPlayMonitors(true);
    pointer.press(pointer::kLeftButton);
    loop.advance(0.1);
    pointer.release(pointer::kLeftButton);
    w().webPlayFamily().tickWebPlayReactions(now());
    ASSERT_EQ(rt().phase, Phase::scanning);
    // The scan, its choice and the hand-over to the runtime.
    for (int i = 0; i < 5; ++i) loop.runPending();
    ASSERT_TRUE(rt().activePlan);
    EXPECT_EQ(rt().activePlan->kind, WebPlayKind::startle);
    EXPECT_EQ(rt().scheduler.lastPlayAtByKind.at(WebPlayKind::startle), now());
    EXPECT_EQ(w().activity().value().kind, K::webPlay);
}

}  // namespace

}  // namespace nappaw::test
