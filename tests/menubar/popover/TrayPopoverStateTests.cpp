// The popover's state: opening and closing, tiles, the peek-in, blink and drink flash in
// virtual time, reduce motion, and what the buttons call.
#include <gtest/gtest.h>

#include "FakeTrayPopoverActions.hpp"
#include "base/Defaults.hpp"
#include "menubar/popover/MacTrayPopover.hpp"
#include "platform/fake/FakeReduceMotionSetting.hpp"
#include "platform/fake/ManualRunLoop.hpp"

namespace nappaw {
namespace {

using Tile = MacTrayPopover::ExpandedTile;

// The popover is the last member, so it is destroyed first, while the loop, the actions and the
// settings it was given still exist.
struct PopoverFixture : ::testing::Test {
    ManualRunLoop loop;
    FakeTrayPopoverActions actions;
    FakeReduceMotionSetting reduce;
    MemoryDefaults standard;
    // The popover asks for this through a callback, so a test can change the skin after build()
    // and have it count.
    std::string skin = "builtin.77art";
    std::unique_ptr<MacTrayPopover> popover;

    void SetUp() override { build(); }

    void build() {
        // The den and dismiss callbacks write into actions.calls too, so a test can check their
        // place among the recorded actions, such as dismiss before openStretch.
        popover = std::make_unique<MacTrayPopover>(
            MacTrayPopoverServices{loop, actions, reduce, standard, [this] { return skin; }, std::string("zh_CN")},
            [this](MacDenCategory category) { actions.calls.push_back("den " + std::string(rawValue(category))); },
            [this] { actions.calls.push_back("dismiss"); });
        TrayPopoverSnapshot snap;
        snap.petName = "咪咪";
        snap.drinkGoalML = 2000;
        popover->setSnapshot(snap);
    }
    // Returns a copy: tests change fields in it and must hand it back through setSnapshot for the
    // popover to see them.
    TrayPopoverSnapshot snap() const { return popover->snapshot(); }
    void advance(double s) { loop.advance(s); }
};

// --- peek-in and blink ---

TEST_F(PopoverFixture, PeekInPopsThePetUpAfterTheDelayThenBlinksOnce) {
    // Added up, the steps below give this timeline: the pet is still down at 0.034 s and up at
    // 0.036 s; the eyes are half closed at 0.416 s, closed at 0.491 s, half closed again at 0.636
    // s and open at 0.711 s.
    popover->popoverDidAppear();
    EXPECT_FALSE(popover->peekedIn());
    advance(0.034);
    EXPECT_FALSE(popover->peekedIn());
    advance(0.002);
    ASSERT_TRUE(popover->peekedIn());
    // The pop spring carries the pet up from below the paper.
    const TrayPetPose early = popover->petPoseAt(loop.uptimeSeconds() + 0.02);
    // The pose was asked for 0.02 s ahead of the loop, which has not moved, so this look into the
    // pop does not shift the blink times that follow.
    EXPECT_GT(early.offsetY, 14);
    EXPECT_LT(early.offsetY, 76);
    EXPECT_FALSE(popover->blinkOverlay());
    advance(0.38);
    EXPECT_EQ(popover->blinkOverlay(), "Diz77V4ArtSitBlinkHalf");
    advance(0.075);
    EXPECT_EQ(popover->blinkOverlay(), "Diz77V4ArtSitBlinkClosed");
    advance(0.145);
    EXPECT_EQ(popover->blinkOverlay(), "Diz77V4ArtSitBlinkHalf");
    advance(0.075);
    EXPECT_FALSE(popover->blinkOverlay());
    // One blink; the spring has settled at the resting pose and no timer is left.
    advance(5);
    EXPECT_FALSE(popover->blinkOverlay());
    // Exact equality: the spring must end on the resting pose itself, not just near it, so that
    // isAnimating turns false and the timers stop.
    EXPECT_EQ(popover->petPoseAt(loop.uptimeSeconds()), trayPetPose(true, false));
    EXPECT_FALSE(popover->isAnimating(loop.uptimeSeconds()));
    EXPECT_EQ(loop.pendingTimers(), 0u);
}

TEST_F(PopoverFixture, OtherSkinsPopUpButNeverBlink) {
    skin = "custom.pack1";
    popover->popoverDidAppear();
    advance(0.04);
    EXPECT_TRUE(popover->peekedIn());
    EXPECT_EQ(popover->peekPose(), TrayPeekPose::happy);
    // Twenty steps of 0.05 s cover a whole second, past the 0.711 s by which the blink of
    // builtin.77art is over. A step is much shorter than that blink, so it could not slip between
    // two checks.
    for (int i = 0; i < 20; ++i) {
        advance(0.05);
        EXPECT_FALSE(popover->blinkOverlay());
    }
}

struct HideDuringWait : PopoverFixture, ::testing::WithParamInterface<double> {};

TEST_P(HideDuringWait, LeavesThePetDownAndStartsNoBlink) {
    popover->popoverDidAppear();
    advance(GetParam());
    // The two waits hit different stages. At 0.01 s the pet is not up yet, so hiding must cancel
    // the pop; at 0.2 s it is up and waiting to blink, so hiding must lower it and cancel the
    // blink.
    popover->popoverDidHide();
    EXPECT_FALSE(popover->peekedIn());
    for (int i = 0; i < 20; ++i) {
        advance(0.05);
        EXPECT_FALSE(popover->blinkOverlay());
        EXPECT_FALSE(popover->peekedIn());
    }
    // Reopening starts a fresh peek-in.
    popover->popoverDidShow();
    // The hide left the pet down, so showing starts over with the full delay and does not bring it
    // up at once.
    EXPECT_FALSE(popover->peekedIn());
    advance(0.036);
    EXPECT_TRUE(popover->peekedIn());
}

INSTANTIATE_TEST_SUITE_P(Waits, HideDuringWait, ::testing::Values(0.01, 0.2 /* inside the 0.38 s wait */));

TEST_F(PopoverFixture, StartBlinkRestartsABlinkInProgress) {
    popover->startBlink();
    advance(0.1);  // closed eyes
    ASSERT_EQ(popover->blinkOverlay(), "Diz77V4ArtSitBlinkClosed");
    popover->startBlink();
    // The overlay goes back to half closed inside the call, without waiting for a timer. The three
    // phases then take 0.295 s, counted from this restart.
    EXPECT_EQ(popover->blinkOverlay(), "Diz77V4ArtSitBlinkHalf");
    advance(0.075 + 0.145 + 0.075);
    EXPECT_FALSE(popover->blinkOverlay());
}

TEST_F(PopoverFixture, ShowWhilePeekedInChangesNothing) {
    popover->popoverDidAppear();
    advance(1);
    popover->toggleTile(Tile::stand);
    popover->logDrink(DrinkSource::tea, 250);
    const auto line = popover->recentDrinkLine();
    // With the pet already up this is not a new opening, so the drink line survives. After a hide
    // the same call starts a new peek-in.
    popover->popoverDidShow();
    EXPECT_EQ(popover->recentDrinkLine(), line);
    EXPECT_TRUE(popover->peekedIn());
}

TEST_F(PopoverFixture, EveryOpeningStartsCollapsedAndForgetsTheLastOne) {
    popover->popoverDidAppear();
    advance(1);
    // Choosing a source also sets the amount to its default, 300 ml for coffee; that amount
    // outlives the hide as well.
    popover->selectDrinkSource(DrinkSource::coffee);
    popover->toggleTile(Tile::water);
    popover->logDrink(DrinkSource::water, std::nullopt);
    popover->popoverDidHide();
    // These are read before the popover appears again, so it is the hide itself that clears them,
    // not the next opening.
    EXPECT_FALSE(popover->expandedTile());
    EXPECT_FALSE(popover->recentDrinkLine());
    EXPECT_FALSE(popover->flashWaterDone());
    EXPECT_FALSE(popover->isDrinkFlashRunning());
    popover->popoverDidAppear();
    EXPECT_FALSE(popover->expandedTile());
    // The drink picker keeps its choice for the life of the view.
    EXPECT_EQ(popover->selectedDrinkSource(), DrinkSource::coffee);
    EXPECT_EQ(popover->selectedDrinkAmount(), 300);
}

// --- reduce motion ---

TEST_F(PopoverFixture, ReduceMotionShowsThePetAtOnceAndDropsAnimations) {
    // Switched on after the popover was built, so the setting has to be read when a motion starts,
    // not once at construction.
    reduce.set(true);
    popover->popoverDidAppear();
    EXPECT_TRUE(popover->peekedIn());
    // The blink is dropped along with the pop, so there is nothing left to wait for.
    EXPECT_EQ(loop.pendingTimers(), 0u);
    EXPECT_EQ(popover->petPoseAt(loop.uptimeSeconds()), trayPetPose(true, false));

    popover->toggleTile(Tile::water);
    EXPECT_EQ(popover->tileMorphAt(loop.uptimeSeconds()).progress, 1);
    EXPECT_FALSE(popover->isAnimating(loop.uptimeSeconds()));

    popover->logDrink(DrinkSource::water, std::nullopt);
    EXPECT_FALSE(popover->happyBounce());
    EXPECT_TRUE(popover->flashWaterDone());
    // The flash is feedback and not motion, so it still runs, but without the bounce before it:
    // green at 0.43 s and gone at 0.45 s, against about 0.6 s with motion.
    advance(0.43);
    EXPECT_TRUE(popover->flashWaterDone());
    advance(0.02);
    EXPECT_FALSE(popover->flashWaterDone());
    EXPECT_FALSE(popover->blinkOverlay());
}

// --- drink flash ---

TEST_F(PopoverFixture, DrinkFlashBouncesBlinksAndTurnsTheWaterTileGreen) {
    popover->popoverDidAppear();
    // Lets the peek-in and its blink finish, so that the blink seen below belongs to the drink.
    advance(2);
    popover->logDrink(DrinkSource::water, std::nullopt);
    EXPECT_TRUE(popover->peekedIn());
    EXPECT_TRUE(popover->happyBounce());
    EXPECT_EQ(popover->tileStat(Tile::water).tint, TrayColor::green);
    // The flash has two stages: the bounce is over by 0.16 s and hands over to a blink, while the
    // tile stays green through both, still on at 0.59 s and off at 0.61 s.
    advance(0.16);
    EXPECT_FALSE(popover->happyBounce());
    EXPECT_EQ(popover->blinkOverlay(), "Diz77V4ArtSitBlinkHalf");
    advance(0.43);
    EXPECT_TRUE(popover->flashWaterDone());
    advance(0.02);
    EXPECT_FALSE(popover->flashWaterDone());
    EXPECT_EQ(popover->tileStat(Tile::water).tint, TrayColor::skyBlue);
    // The line stays until the popover goes.
    EXPECT_TRUE(popover->recentDrinkLine());
}

TEST_F(PopoverFixture, ASecondDrinkRestartsTheFlash) {
    popover->popoverDidAppear();
    advance(2);
    popover->logDrink(DrinkSource::water, std::nullopt);
    // The second drink at 0.3 s moves the end from 0.6 to 0.9 s, so the tile is still green at
    // 0.65 s and no longer at 0.95 s.
    advance(0.3);
    popover->logDrink(DrinkSource::water, std::nullopt);
    advance(0.35);  // the first flash would have ended at 0.6 s
    EXPECT_TRUE(popover->flashWaterDone());
    advance(0.3);
    EXPECT_FALSE(popover->flashWaterDone());
}

TEST_F(PopoverFixture, DrinkDuringThePeekInCancelsIt) {
    popover->popoverDidAppear();
    // Logged while the peek-in delay is still running: the drink brings the pet up itself, and the
    // waiting peek-in has to go or it would act on a pet already up.
    popover->logDrink(DrinkSource::coffee, 300);
    EXPECT_TRUE(popover->peekedIn());
    EXPECT_FALSE(popover->isPeekInRunning());
}

struct DrinkLineCase {
    DrinkSource source;
    std::optional<std::int64_t> amount;
    bool oz;
    std::string call;
    std::string line;
};

struct DrinkLines : PopoverFixture, ::testing::WithParamInterface<DrinkLineCase> {};

TEST_P(DrinkLines, LogDrinkPassesItOnAndAnswersInThePeekWindow) {
    const auto& c = GetParam();
    standard.setBool("me.unitOz", c.oz);
    popover->logDrink(c.source, c.amount);
    // ASSERT stops the test here, because front() on an empty vector is undefined.
    ASSERT_FALSE(actions.calls.empty());
    EXPECT_EQ(actions.calls.front(), c.call);
    EXPECT_EQ(popover->recentDrinkLine(), c.line);
    EXPECT_EQ(popover->peekLine(), c.line);
}

// The amount in the line is the total that drinkLogged returns, here the first drink of the day.
// 250 ml reads as 8 oz, since 250 / 29.57 is about 8.45. Coffee gets a line of its own with no
// total in it.
INSTANTIATE_TEST_SUITE_P(
    Table, DrinkLines,
    ::testing::Values(
        DrinkLineCase{DrinkSource::water, std::nullopt, false, "drinkLogged water default", "今天 250 ml 了。水碗见底一半。"},
        DrinkLineCase{DrinkSource::water, std::nullopt, true, "drinkLogged water default", "今天 8 oz 了。水碗见底一半。"},
        DrinkLineCase{DrinkSource::water, 400, false, "drinkLogged water 400", "今天 400 ml 了。水碗见底一半。"},
        DrinkLineCase{DrinkSource::coffee, 300, false, "drinkLogged coffee 300", "又是咖啡。那我的碗你也要喝水。"}));

TEST_F(PopoverFixture, ConfirmingADrinkLogsTheChoiceAndClosesTheCardButNotThePopover) {
    popover->toggleTile(Tile::water);
    popover->selectDrinkSource(DrinkSource::electrolyte);
    // One step is 50 ml, so the electrolyte default of 500 becomes 550.
    popover->adjustDrinkAmount(+1);
    popover->confirmDrink();
    EXPECT_EQ(actions.calls, (std::vector<std::string>{"drinkLogged electrolyte 550"}));
    EXPECT_FALSE(popover->expandedTile());
}

// --- tiles ---

TEST_F(PopoverFixture, TilesOpenSwitchAndCollapse) {
    popover->toggleTile(Tile::water);
    EXPECT_EQ(popover->expandedTile(), Tile::water);
    // The tiles that are not open become pills; stand comes last in both lists checked here.
    EXPECT_EQ(trayCompactTiles(Tile::water), (std::vector<Tile>{Tile::stretch, Tile::stand}));
    // A pill switches straight to its card.
    popover->toggleTile(Tile::stretch);
    EXPECT_EQ(popover->expandedTile(), Tile::stretch);
    EXPECT_EQ(trayCompactTiles(Tile::stretch), (std::vector<Tile>{Tile::water, Tile::stand}));
    popover->collapseOpenTile();
    EXPECT_FALSE(popover->expandedTile());
    // Collapsing with no tile open must do nothing; in particular it must not open one again.
    popover->collapseOpenTile();
    EXPECT_FALSE(popover->expandedTile());
}

TEST_F(PopoverFixture, TheMorphFollowsTheTileSpringAndStopsRedrawingWhenSettled) {
    popover->toggleTile(Tile::stand);
    // Taken right after the toggle, the moment the spring starts, so progress is exactly 0. The
    // from side is empty because no tile was open before.
    const double start = loop.uptimeSeconds();
    const auto atStart = popover->tileMorphAt(start);
    EXPECT_EQ(atStart.from, std::nullopt);
    EXPECT_EQ(atStart.to, Tile::stand);
    EXPECT_EQ(atStart.progress, 0);
    const double mid = popover->tileMorphAt(start + 0.1).progress;
    EXPECT_GT(mid, 0.1);
    EXPECT_LT(mid, 1);
    const auto before = popover->frame().value();
    advance(0.1);
    EXPECT_GT(popover->frame().value(), before + 3);  // redrawn every frame
    advance(3);
    // Exactly 1: the spring has to stop at its target. Only then can the frame timer end, and the
    // unchanged frame count one second later confirms that it did.
    EXPECT_EQ(popover->tileMorphAt(loop.uptimeSeconds()).progress, 1);
    EXPECT_EQ(loop.pendingTimers(), 0u);
    const auto settled = popover->frame().value();
    advance(1);
    EXPECT_EQ(popover->frame().value(), settled);
}

struct SectionCase {
    std::optional<Tile> open;
    TrayUpdateState::Phase phase;
    bool badge;
    std::vector<TraySection> expected;
};

struct Sections : PopoverFixture, ::testing::WithParamInterface<SectionCase> {};

TEST_P(Sections, InOrderAndOnlyWhenTheyShow) {
    const auto& c = GetParam();
    TrayUpdateState update;
    update.phase = c.phase;
    update.hasUpdateBadge = c.badge;
    update.latestVersion = "2.0";
    popover->setUpdate(update);
    if (c.open) popover->toggleTile(*c.open);
    EXPECT_EQ(popover->sections(), c.expected);
}

using S = TraySection;
using P = TrayUpdateState::Phase;
// An available update needs the badge to show its strip, while a download shows it without one. An
// open tile takes away the status line, quick actions, strip and den button and brings in denLink,
// even with the badge set.
INSTANTIATE_TEST_SUITE_P(
    Table, Sections,
    ::testing::Values(
        SectionCase{std::nullopt, P::idle, false,
                    {S::peek, S::tiles, S::statusLine, S::quickActions, S::denButton, S::bottomBar}},
        SectionCase{std::nullopt, P::available, true,
                    {S::peek, S::tiles, S::statusLine, S::quickActions, S::updateStrip, S::denButton, S::bottomBar}},
        SectionCase{std::nullopt, P::available, false,
                    {S::peek, S::tiles, S::statusLine, S::quickActions, S::denButton, S::bottomBar}},
        SectionCase{std::nullopt, P::downloading, false,
                    {S::peek, S::tiles, S::statusLine, S::quickActions, S::updateStrip, S::denButton, S::bottomBar}},
        SectionCase{Tile::water, P::available, true, {S::peek, S::tiles, S::denLink, S::bottomBar}}));

// --- stand card ---

TEST_F(PopoverFixture, StoodUpResetsTheStreakRecordsAStandAndAnswers) {
    popover->toggleTile(Tile::stand);
    popover->markStoodUp();
    // The whole list is compared: the streak is reset before the stand is recorded, and no dismiss
    // follows, so the card closes but the popover stays.
    EXPECT_EQ(actions.calls, (std::vector<std::string>{"resetStreak", "recordStand"}));
    EXPECT_FALSE(popover->expandedTile());
    EXPECT_EQ(popover->peekLine(), "走够了。键盘还你。");
}

TEST_F(PopoverFixture, PauseFromTheStandCardPausesAndCloses) {
    popover->toggleTile(Tile::stand);
    popover->pauseRemindersForAnHour();
    EXPECT_EQ(actions.calls, (std::vector<std::string>{"pauseHour"}));
    EXPECT_FALSE(popover->expandedTile());
}

// --- drink amount ---

struct AmountCase {
    bool oz;
    // Start and expected are in millilitres even when oz is true, because the amount is kept in ml
    // in both units.
    std::int64_t start;
    int steps;
    std::int64_t expected;
};

struct Amounts : PopoverFixture, ::testing::WithParamInterface<AmountCase> {};

TEST_P(Amounts, StepWithinTheUnitsRange) {
    const auto& c = GetParam();
    standard.setBool("me.unitOz", c.oz);
    // Reach the start through the picker and steps (the amount has no setter).
    popover->selectDrinkSource(DrinkSource::water);
    for (int i = 0; popover->selectedDrinkAmount() != c.start; ++i) {
        // A start between two steps would make the loop hop over it back and forth for ever, so it
        // gives up after 40 steps. The rows need far fewer: 250 to 1000 ml takes 15.
        ASSERT_LT(i, 40) << "start not on the unit's grid";
        popover->adjustDrinkAmount(c.start > popover->selectedDrinkAmount() ? 1 : -1);
    }
    popover->adjustDrinkAmount(c.steps);
    EXPECT_EQ(popover->selectedDrinkAmount(), c.expected);
}

// In millilitres a step is 50 and the range runs from 50 to 1000. In ounces a step is 2 oz, and
// the ends are 59 ml, which is 2 oz, and 1005 ml, about 34 oz. A step past either end leaves the
// amount as it was.
INSTANTIATE_TEST_SUITE_P(Table, Amounts,
                         ::testing::Values(AmountCase{false, 50, -1, 50}, AmountCase{false, 1000, +1, 1000},
                                           AmountCase{false, 250, +1, 300}, AmountCase{true, 59, -1, 59},
                                           AmountCase{true, 1005, +1, 1005}));

TEST_F(PopoverFixture, OuncesStepFromTheMillilitreDefault) {
    standard.setBool("me.unitOz", true);
    popover->adjustDrinkAmount(+1);  // 250 ml = 8 oz -> 10 oz
    // The result is kept in whole millilitres: 10 x 29.57 is 295.7, stored as 296. That is why the
    // ml text below can show a number off the 50 ml grid.
    EXPECT_EQ(popover->selectedDrinkAmount(), 296);
    // Switching the unit keeps the stored amount; its text follows.
    standard.setBool("me.unitOz", false);
    EXPECT_EQ(popover->selectedDrinkAmount(), 296);
    EXPECT_EQ(popover->waterCard().amountText, "296 ml");
}

// --- quick actions ---

struct QuickCase {
    const char* name;
    TrayQuickSlot slot;
    // The table fills these six by position, so adding or moving one silently changes what the
    // rows mean.
    bool onMac, hidden, wand, paused, awaiting, fullscreen;
    std::string title;
    std::vector<std::string> calls;
};

struct QuickActions : PopoverFixture, ::testing::WithParamInterface<QuickCase> {};

TEST_P(QuickActions, TitleAndWhatAClickCalls) {
    const auto& c = GetParam();
    auto s = snap();
    s.isOnMac = c.onMac;
    s.isPlaygroundHidden = c.hidden;
    s.isManualWandActive = c.wand;
    s.isReminderPaused = c.paused;
    popover->setSnapshot(s);
    // The awaiting flag belongs to the popover and fullscreen to the actions, while the other four
    // travel in the snapshot.
    popover->setAwaitingArrivalForStretch(c.awaiting);
    actions.fullscreenOrSharing = c.fullscreen;
    // The slot's value is used as the index, so the enum and the list of buttons must keep the
    // same order.
    EXPECT_EQ(popover->quickButtons()[static_cast<std::size_t>(c.slot)].title, c.title);
    popover->triggerQuickAction(c.slot);
    EXPECT_EQ(actions.calls, c.calls);
}

using Q = TrayQuickSlot;
// The pet slot picks the first case that holds: away, then hidden, then wand active, then the
// plain start. callOver has hidden and wand set too, and show has wand set, yet the earlier case
// wins. Fullscreen adds the override right after unhide. Stretch dismisses before it opens, an
// awaited stretch calls nothing, and drink and the reminder buttons leave the popover open.
INSTANTIATE_TEST_SUITE_P(
    Table, QuickActions,
    ::testing::Values(
        QuickCase{"drink", Q::drink, true, false, false, false, false, false, "喝了 250 ml", {"drinkLogged water default"}},
        QuickCase{"callOver", Q::pet, false, true, true, false, false, false, "叫 ta 过来",
                  {"callPetOver announce", "dismiss"}},
        QuickCase{"show", Q::pet, true, true, true, false, false, false, "在桌面显示",
                  {"unhide", "refreshSkin", "refreshPower", "dismiss"}},
        QuickCase{"showFullscreen", Q::pet, true, true, false, false, false, true, "在桌面显示",
                  {"unhide", "overrideFullscreen", "refreshSkin", "refreshPower", "dismiss"}},
        QuickCase{"stopWand", Q::pet, true, false, true, false, false, false, "停止 (Esc)", {"stopManualWand", "dismiss"}},
        QuickCase{"startWand", Q::pet, true, false, false, false, false, false, "逗 ta 10 秒",
                  {"startManualWand 10", "dismiss"}},
        QuickCase{"stretch", Q::stretch, true, false, false, false, false, false, "一起拉伸", {"dismiss", "openStretch"}},
        QuickCase{"stretchAwaiting", Q::stretch, true, false, false, false, true, false, "正在赶过来…", {}},
        QuickCase{"pause", Q::reminders, true, false, false, false, false, false, "暂停 1 小时", {"pauseHour"}},
        QuickCase{"resume", Q::reminders, true, false, false, true, false, false, "恢复提醒", {"resume"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PopoverFixture, DrinkButtonTitleFollowsTheUnit) {
    standard.setBool("me.unitOz", true);
    EXPECT_EQ(popover->quickButtons()[0].title, "喝了 8 oz");
}

TEST_F(PopoverFixture, StretchCardButtonDismissesThenOpensUnlessAwaiting) {
    // Awaiting blocks the card's button just as it blocks the quick action: not even dismiss is
    // called.
    popover->setAwaitingArrivalForStretch(true);
    popover->startStretchTogether();
    EXPECT_TRUE(actions.calls.empty());
    popover->setAwaitingArrivalForStretch(false);
    popover->startStretchTogether();
    EXPECT_EQ(actions.calls, (std::vector<std::string>{"dismiss", "openStretch"}));
}

// --- bottom bar, strip and den ---

TEST_F(PopoverFixture, ShowHideButtonDoesWhatItsTitleSaid) {
    auto s = snap();
    s.isPlaygroundHidden = false;
    popover->setSnapshot(s);
    popover->toggleDesktopVisibility();
    // Hiding goes through interruptPlayForSession; the list holds no "hide", so setManuallyHidden
    // is not called on this path.
    EXPECT_EQ(actions.calls, (std::vector<std::string>{"interruptPlayForSession", "dismiss"}));
    actions.calls.clear();
    s.isPlaygroundHidden = true;
    popover->setSnapshot(s);
    popover->toggleDesktopVisibility();
    EXPECT_EQ(actions.calls, (std::vector<std::string>{"unhide", "refreshSkin", "refreshPower", "dismiss"}));
    actions.calls.clear();
    // The snapshot still says hidden, yet nothing is called: the button does nothing while the pet
    // is away, whatever the hidden flag says.
    s.isOnMac = false;
    popover->setSnapshot(s);
    popover->toggleDesktopVisibility();
    EXPECT_TRUE(actions.calls.empty());
}

TEST_F(PopoverFixture, PassThroughKeepsThePopoverOpenAndQuitQuits) {
    popover->togglePassThrough();
    popover->quit();
    // Neither call brings a dismiss with it.
    EXPECT_EQ(actions.calls, (std::vector<std::string>{"togglePassThrough", "quit"}));
}

TEST_F(PopoverFixture, DenEntryDismissesThenOpensTheDenAtPets) {
    // Opening a tile is the popover's own state and records nothing, so the list starts with the
    // dismiss.
    popover->toggleTile(Tile::stand);
    popover->openDen();
    EXPECT_EQ(actions.calls, (std::vector<std::string>{"dismiss", "den pets"}));
}

TEST_F(PopoverFixture, StripButtonsReachTheUpdater) {
    popover->performUpdatePrimaryAction();
    popover->dismissUpdateVersion();
    EXPECT_EQ(actions.calls, (std::vector<std::string>{"updatePrimary", "updateDismiss"}));
}

TEST_F(PopoverFixture, DestroyingThePopoverWithSequencesRunningLeavesNoTimerBehind) {
    popover->popoverDidAppear();
    popover->logDrink(DrinkSource::water, std::nullopt);
    popover->toggleTile(Tile::water);
    // The drink has cancelled the peek-in, so the flash and the tile spring are what is running
    // when the popover goes. The two seconds that follow outlast the 0.6 s flash, so a callback
    // left in the loop would run on a destroyed object.
    popover.reset();
    advance(2);
    EXPECT_EQ(loop.pendingTimers(), 0u);
}

}  // namespace
}  // namespace nappaw
