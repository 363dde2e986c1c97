// The stretch window: where it opens, what opening and closing do to the pet's playground
// and the open-window set, and one whole set driven from the keyboard in virtual time.
#include <QApplication>
#include <QAbstractButton>
#include <QWindow>

#include "StretchViewFixture.hpp"
#include "stretch/MacHeadMotion.hpp"
#include "stretch/view/MacStretchView.hpp"
#include "stretch/view/MacStretchViewStyle.hpp"

namespace nappaw::test {
namespace {

using Phase = MacStretchSession::Phase;
using Follow = MacStretchSession::Follow;

// Only the rectangles and the primary flag matter to placement, so the id and name stay empty.
DesktopScreen screen(Rect frame, Rect visible, bool primary = false) {
    return {.displayID = std::nullopt, .name = {}, .frame = frame, .visibleFrame = visible, .isPrimary = primary};
}

// No origin is expected only when there is no screen to centre on.
struct PlacementCase {
    const char* name;
    std::vector<DesktopScreen> screens;
    std::optional<Point> pointer;
    std::optional<Point> origin;
};

class StretchWindowPlacement : public ::testing::TestWithParam<PlacementCase> {};

// The window is centred in the visible frame, not the full one. For pointerOnSecond, x is 1920 +
// 640 − 220 = 2340 and y is 500 − 320 = 180; the full height of 1024 would give 192.
TEST_P(StretchWindowPlacement, CentresAtWholePointsOnThePointersScreen) {
    const PlacementCase& c = GetParam();
    EXPECT_EQ(MacStretchWindows::centredOrigin(c.screens, c.pointer, {440, 640}), c.origin);
}

const Rect kLeft{0, 0, 1920, 1080};
const Rect kRight{1920, 0, 1280, 1024};

// In pointerOnFirst the visible area starts at y 32, so y is 32 + 524 − 320 = 236. Where the
// pointer is off every screen, the primary stands second in the list, so 2340, 192 cannot come
// from simply taking the first.
INSTANTIATE_TEST_SUITE_P(
    Screens, StretchWindowPlacement,
    ::testing::Values(
        PlacementCase{"pointerOnSecond", {screen(kLeft, {0, 32, 1920, 1048}, true), screen(kRight, {1920, 0, 1280, 1000})},
                      Point{2500, 300}, Point{2340, 180}},
        PlacementCase{"pointerOnFirst", {screen(kLeft, {0, 32, 1920, 1048}, true), screen(kRight, kRight)},
                      Point{10, 10}, Point{740, 236}},
        // 500.5 − 220 = 280.5 rounds away from zero; so does 320.5 − 320.
        PlacementCase{"halfPointsRoundUp", {screen({0, 0, 1001, 800}, {0, 0, 1001, 641})}, Point{1, 1}, Point{281, 1}},
        // −500.5 − 220 = −720.5 rounds away from zero too.
        PlacementCase{"negativeHalves", {screen({-1001, 0, 1001, 800}, {-1001, 0, 1001, 640})}, Point{-5, 5},
                      Point{-721, 0}},
        PlacementCase{"pointerOffEveryScreenTakesThePrimary",
                      {screen(kLeft, kLeft), screen(kRight, {1920, 0, 1280, 1024}, true)}, Point{-50, -50},
                      Point{2340, 192}},
        PlacementCase{"noPointerNoPrimaryTakesTheFirst", {screen(kRight, kRight), screen(kLeft, kLeft)},
                      std::nullopt, Point{2340, 192}},
        PlacementCase{"noScreen", {}, Point{5, 5}, std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

class StretchWindowTest : public StretchViewTest {
protected:
    // Looks the view up afresh on each call and gives null while no window is open, so no pointer
    // is kept across a closing.
    MacStretchView* view() const {
        QWidget* w = windows_ ? windows_->stretchWindow() : nullptr;
        return w ? w->findChild<MacStretchView*>() : nullptr;
    }
    void open() {
        windows().openStretch();
        settle();
    }
};

TEST_F(StretchWindowTest, OpensCentredTitledAndStartsAFreshSet) {
    // The pointer and screens must be set before opening, which is when the place is chosen.
    pointer.moveTo({2500, 300});
    screens.set({screen(kLeft, {0, 32, 1920, 1048}, true), screen(kRight, {1920, 0, 1280, 1000})});
    open();
    QWidget* window = windows().stretchWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->windowTitle(), "一起拉伸");
    // geometry() leaves out the title bar and borders, so this is the place of the content itself.
    EXPECT_EQ(window->geometry(), QRect(2340, 180, 440, 640));
    EXPECT_EQ(window->minimumSize(), window->maximumSize());  // not resizable
    EXPECT_TRUE(window->windowFlags() & Qt::WindowCloseButtonHint);
    EXPECT_FALSE(window->windowFlags() & Qt::WindowMinimizeButtonHint);
    ASSERT_NE(view(), nullptr);
    EXPECT_EQ(view()->geometry(), QRect(0, 0, 440, 640));

    EXPECT_TRUE(dock.isOpen(MacStretchWindows::kWindowIdentifier));
    EXPECT_EQ(world.count("summonForStretch"), 1);
    EXPECT_EQ(world.count("interruptPlayForSession"), 1);
    // The opening remembers that it hid the playground; closing relies on this to know whether to
    // bring it back.
    EXPECT_TRUE(windows().hidPlayground());
    EXPECT_FALSE(*windows().isAwaitingArrivalForStretch());

    EXPECT_TRUE(session->isOpen());
    EXPECT_EQ(*session->phase(), Phase::ready);
    EXPECT_TRUE(session->head().wanted());
    EXPECT_TRUE(session->isPollingHead());
    EXPECT_EQ(attitude.startCalls, 1);
}

TEST_F(StretchWindowTest, PetAtAFriendsOpensNoWindow) {
    world.visitingFriend = true;
    open();
    EXPECT_EQ(windows().stretchWindow(), nullptr);
    // The whole call list is compared, so this also proves that the pet was not summoned and play
    // was not interrupted.
    EXPECT_EQ(world.calls, std::vector<std::string>{"callPetOver(true)"});
    EXPECT_TRUE(dock.open.empty());
    EXPECT_FALSE(session->isOpen());
}

TEST_F(StretchWindowTest, OpeningAgainFrontsTheSameWindowAndTheSetGoesOn) {
    open();
    QWidget* first = windows().stretchWindow();
    // Puts the set at two counted moves, each 0.4 s apart to pass the guard, so that a restart by
    // the second opening would show as a lost count.
    session->start();
    loop.advance(0.4);
    session->countRep();
    loop.advance(0.4);
    session->countRep();
    ASSERT_EQ(*session->reps(), 2);
    // Minimized, so that the second opening has to restore the window as well as find it.
    first->showMinimized();
    settle();

    open();
    EXPECT_EQ(windows().stretchWindow(), first);
    EXPECT_FALSE(first->isMinimized());
    EXPECT_TRUE(first->isVisible());
    EXPECT_EQ(*session->phase(), Phase::active);
    EXPECT_EQ(*session->reps(), 2);
    // The counts include the first opening, so 1 means that the second repeated none of its steps.
    EXPECT_EQ(world.count("summonForStretch"), 1);
    EXPECT_EQ(world.count("interruptPlayForSession"), 1);
    EXPECT_EQ(attitude.startCalls, 1);
}

// Closing by the title bar and by either of the view's close buttons has one effect.
enum class CloseBy { titleBar, readySecondary, completedPrimary };

// The fixture already derives from the gtest base class, so the parameter comes through
// WithParamInterface; TestWithParam would bring that base in twice.
class StretchWindowClosing : public StretchWindowTest, public ::testing::WithParamInterface<CloseBy> {};

TEST_P(StretchWindowClosing, ReleasesTheWindowClosesTheSessionAndBringsThePlaygroundBack) {
    open();
    QWidget* window = windows().stretchWindow();
    ASSERT_NE(window, nullptr);
    // QPointer turns null when the widget is destroyed, which the raw pointer cannot tell.
    QPointer<QWidget> watch(window);
    // Forgets the opening's calls, so the exact list below holds those of the closing alone.
    world.calls.clear();
    switch (GetParam()) {
    case CloseBy::titleBar:
        window->close();
        break;
    case CloseBy::readySecondary:
        // The same button starts another set once completed, so its title is checked to be sure
        // that this click is the closing one.
        ASSERT_EQ(view()->secondaryTitle(), "收垫子");
        view()->secondaryButton()->click();
        break;
    case CloseBy::completedPrimary:
        session->start();
        for (int i = 0; i < 8; ++i) {
            loop.advance(0.4);
            session->countRep();
        }
        // The count was made on the session directly; the view needs to settle before its button
        // carries the completed title.
        settle();
        ASSERT_EQ(view()->primaryTitle(), "收垫子");
        view()->primaryButton()->click();
        break;
    }
    settle();
    // A widget given to deleteLater lives until its DeferredDelete event is delivered, which plain
    // event processing at this level does not do. Sending it here lets the pointer check below see
    // the deletion.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(windows().stretchWindow(), nullptr);
    EXPECT_TRUE(watch.isNull());  // dropped: the next opening builds a new one
    EXPECT_TRUE(dock.open.empty());
    EXPECT_EQ(dock.calls.back(), "close mac.stretch");
    EXPECT_FALSE(session->isOpen());
    EXPECT_FALSE(session->head().wanted());
    EXPECT_FALSE(windows().hidPlayground());
    EXPECT_FALSE(world.isPlaygroundHidden());
    // The order counts too: the playground is unhidden before the motion and power states are
    // refreshed.
    EXPECT_EQ(world.calls, (std::vector<std::string>{"setManuallyHidden(false)", "refreshSkinMotionState(false)",
                                                     "refreshExecutionPowerState"}));

    // A second opening builds a fresh window and set.
    open();
    ASSERT_NE(windows().stretchWindow(), nullptr);
    EXPECT_EQ(*session->phase(), Phase::ready);
    // After the completed case the session stood at 8, so 0 shows that the new opening reset it.
    EXPECT_EQ(*session->reps(), 0);
}

INSTANTIATE_TEST_SUITE_P(Ways, StretchWindowClosing,
                         ::testing::Values(CloseBy::titleBar, CloseBy::readySecondary, CloseBy::completedPrimary));

// The first three flags set the world up before opening; the last two fields are what must hold
// after closing.
struct RestoreCase {
    const char* name;
    bool hiddenByHandBefore;
    bool fullscreen;
    bool autoHide;
    bool hiddenAfter;
    std::vector<std::string> closingCalls;
};

class StretchWindowRestore : public StretchWindowTest, public ::testing::WithParamInterface<RestoreCase> {};

TEST_P(StretchWindowRestore, ClosingRestoresOnlyWhatTheOpeningTookAway) {
    const RestoreCase& c = GetParam();
    world.manuallyHidden = c.hiddenByHandBefore;
    world.fullscreenOrSharing = c.fullscreen;
    world.autoHideInFullscreen = c.autoHide;
    open();
    // The opening takes the playground away only if it was showing. Full screen with auto-hide off
    // gives true, as it was still visible; with auto-hide on it gives false, and so does hiding by
    // hand.
    const bool tookItAway = !c.hiddenByHandBefore && !(c.fullscreen && c.autoHide);
    EXPECT_EQ(windows().hidPlayground(), tookItAway);
    EXPECT_EQ(world.count("interruptPlayForSession"), tookItAway ? 1 : 0);
    world.calls.clear();
    windows().stretchWindow()->close();
    settle();
    EXPECT_EQ(world.isPlaygroundHidden(), c.hiddenAfter);
    // An empty expected list demands that closing leaves the playground entirely alone.
    EXPECT_EQ(world.calls, c.closingCalls);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, StretchWindowRestore,
    ::testing::Values(
        RestoreCase{"shownBefore", false, false, true, false,
                    {"setManuallyHidden(false)", "refreshSkinMotionState(false)", "refreshExecutionPowerState"}},
        RestoreCase{"hiddenByHandStaysHidden", true, false, true, true, {}},
        // Full screen with auto-hide off: back on the desktop, and the override keeps it there.
        RestoreCase{"fullscreenAutoHideOff", false, true, false, false,
                    {"setManuallyHidden(false)", "setManualOverrideFullscreen(true)", "refreshSkinMotionState(false)",
                     "refreshExecutionPowerState"}},
        // Already auto-hidden in full screen: the opening took nothing away.
        RestoreCase{"fullscreenAutoHidden", false, true, true, true, {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(StretchWindowTest, AWholeSetFromTheKeyboard) {
    open();
    MacStretchView* v = view();
    ASSERT_NE(v, nullptr);
    // The fixture's own screen and pointer give the same place as pointerOnFirst: 960 − 220 = 740
    // and 556 − 320 = 236.
    EXPECT_EQ(windows().stretchWindow()->geometry(), QRect(740, 236, 440, 640));
    if (onX) {
        // On the real X server the view holds the keyboard once the window is active.
        for (int i = 0; i < 200 && QApplication::focusWidget() != v; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        EXPECT_EQ(QApplication::focusWidget(), v);
    }

    press(v, Qt::Key_Return);
    settle();
    ASSERT_EQ(*session->phase(), Phase::active);
    EXPECT_EQ(*session->follow(), Follow::lead);
    EXPECT_EQ(v->hintText().value_or(""), "做完一个点一下");

    // The third press comes 0.1 s after the second and is dropped; the fourth, 0.5 s after the
    // second, counts. Nine presses make eight moves.
    const std::vector<double> gaps{0.4, 0.4, 0.1, 0.4, 0.4, 0.4, 0.4, 0.4, 0.4};
    for (double gap : gaps) {
        loop.advance(gap);
        press(v, Qt::Key_Space);
        settle();
    }
    EXPECT_EQ(v->countText(), "8/8");
    EXPECT_EQ(v->unitText(), "个");
    EXPECT_EQ(v->cardColour(), MacStretchStyle::cardMint());
    // The flash is already over at 0.6 s exactly, not only past it.
    loop.advance(0.6);
    settle();
    EXPECT_EQ(v->cardColour(), MacStretchStyle::cardPink());
    ASSERT_EQ(sets.size(), 1u);
    EXPECT_EQ(sets[0].reps, 8);

    // The set is completed, so Return now closes. The window is released with its view, and v must
    // not be used after this.
    press(v, Qt::Key_Return);  // 收垫子
    settle();
    EXPECT_EQ(windows().stretchWindow(), nullptr);
    EXPECT_FALSE(world.isPlaygroundHidden());
    // Counted from the start of the test, so the one refresh comes from the closing and none from
    // the opening.
    EXPECT_EQ(world.count("refreshExecutionPowerState"), 1);
}

}  // namespace
}  // namespace nappaw::test
