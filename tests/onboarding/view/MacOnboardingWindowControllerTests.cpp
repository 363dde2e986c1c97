// The onboarding window controller offscreen over two made-up screens: the window's kind,
// its screen and anchored place, a second show, the user's drag against the controller's
// own moves, re-anchoring on a size change only before the user moved it, the two exits
// with and without replay, and a close by other means recording nothing.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEvent>
#include <QMouseEvent>

#include "onboarding/OnboardingPlacement.hpp"
#include "onboarding/view/MacOnboardingRootView.hpp"
#include "onboarding/view/MacOnboardingWindowController.hpp"
#include "support/QtWidgetTesting.hpp"
#include "OnboardingViewRig.hpp"

namespace nappaw::test {
namespace {

// The work area starts 32 below the top of the screen and reaches its bottom edge (32 + 1048 =
// 1080). The final flag marks the main screen.
const OnboardingScreen kMain{{{0, 0}, {1920, 1080}}, {{0, 32}, {1920, 1048}}, true};
// Begins where the main screen ends, so a pointer at x = 2500 is on this one and at x = 100 on the
// other. Its work area leaves out the bottom 40.
const OnboardingScreen kSecond{{{1920, 0}, {1440, 900}}, {{1920, 0}, {1440, 860}}, false};

// The services all write into one log, so a test compares not only which calls were made but their
// order across services.
class WindowControllerTest : public ::testing::Test {
protected:
    WindowControllerTest() {
        OnboardingWindowServices services;
        services.view = rig.services();
        services.makers = rig.standIns();
        // Reads the field at each call, so a test can swap the screens between two shows.
        services.screens = [this] { return screens; };
        services.windowDidOpen = [this](std::string_view id) { log.push_back("open " + std::string(id)); };
        services.windowDidClose = [this](std::string_view id) { log.push_back("close " + std::string(id)); };
        services.trackAdoptCompleted = [this](bool skipped, double seconds) {
            // The seconds are cut to whole ones: 12.4 is logged as 12.
            log.push_back(std::string("adopt ") + (skipped ? "skipped " : "finished ") + std::to_string(int(seconds)));
        };
        services.markCompleted = [this] { log.push_back("completed"); };
        services.showFirstOpenTip = [this] { log.push_back("tip"); };
        services.revealPetWhereItIs = [this] { log.push_back("reveal"); };
        controller = std::make_unique<MacOnboardingWindowController>(std::move(services));
    }
    // The controller goes while the rig, screens and log it calls into still exist. Its window may
    // only be waiting for deletion, so that is delivered too before the rig is destroyed.
    ~WindowControllerTest() override {
        controller.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // Uses the same placement function as the code under test, so the checks are about which size
    // and screen the controller chose, not about the formula. Fractions are cut off by the
    // conversion to int.
    static QPoint anchored(QSize size, const OnboardingScreen& screen) {
        const Point p = onboardingWindowOrigin({double(size.width()), double(size.height())}, screen.visibleFrame, 16);
        return {int(p.x), int(p.y)};
    }
    // Plays a whole drag: press, one move by the given offset, release. The global start is worked
    // out once, before the window moves, so the offset is measured from a fixed point.
    void dragBackground(QPoint by) {
        QWidget& w = *controller->window();
        const QPointF at(4, 300);  // the card's edge, outside every piece
        const QPointF global = w.mapToGlobal(at);
        QMouseEvent press(QEvent::MouseButtonPress, at, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&w, &press);
        // Events sent to the window do not touch the fake pointer, which has its own button state.
        // It must be down before the move, as a pressed left button is one sign of a user's move.
        rig.pointer.press(pointer::kLeftButton);
        QMouseEvent move(QEvent::MouseMove, at + by, global + by, Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&w, &move);
        QMouseEvent release(QEvent::MouseButtonRelease, at + by, global + by, Qt::LeftButton, Qt::NoButton,
                            Qt::NoModifier);
        QCoreApplication::sendEvent(&w, &release);
        rig.pointer.release(pointer::kLeftButton);
        // Lets moves still queued reach the controller before the caller looks at its state.
        QCoreApplication::processEvents();
    }

    OnboardingViewRig rig;
    std::vector<OnboardingScreen> screens{kMain, kSecond};
    std::vector<std::string> log;
    std::unique_ptr<MacOnboardingWindowController> controller;
};

TEST_F(WindowControllerTest, OpensAFramelessWindowOnTheScreenUnderThePointer) {
    // Inside the second screen, which spans x from 1920 to 3360.
    rig.pointer.moveTo({2500, 400});
    controller->show(false);
    QCoreApplication::processEvents();
    OnboardingWindow* window = controller->window();
    ASSERT_NE(window, nullptr);
    const Qt::WindowFlags flags = window->windowFlags();
    EXPECT_TRUE(flags.testFlag(Qt::FramelessWindowHint));
    EXPECT_TRUE(flags.testFlag(Qt::WindowStaysOnTopHint));
    // Window types share bits, Tool containing those of Popup and Dialog, so the whole masked type
    // is compared instead of testing a single flag.
    EXPECT_EQ(flags & Qt::WindowType_Mask, Qt::Tool);
    EXPECT_TRUE(window->testAttribute(Qt::WA_TranslucentBackground));
    EXPECT_TRUE(window->isVisible());
    // 1440 × 860 less 64 each way: 780 × 680 at most.
    EXPECT_EQ(window->size(), QSize(780, 680));
    EXPECT_EQ(window->pos(), anchored(window->size(), kSecond));
    EXPECT_EQ(controller->preferredScreen(), kSecond);
    EXPECT_FALSE(controller->userDidMoveWindow());
    EXPECT_EQ(log, std::vector<std::string>{"open mac.onboarding.main"});
    EXPECT_EQ(controller->rootView()->size(), QSize(780, 680));
    EXPECT_FALSE(controller->rootView()->model().forceReplay());
}

TEST_F(WindowControllerTest, SmallScreensAndNoScreenAtAll) {
    // Off every screen: the main one. A small work area gives the smallest window.
    screens = {{{{0, 0}, {600, 620}}, {{0, 40}, {600, 580}}, false}, {{{600, 0}, {1000, 700}}, {{600, 0}, {1000, 700}}, true}};
    rig.pointer.moveTo({-50, -50});
    controller->show(false);
    // 1000 x 700 less 64 each way is 936 x 636: the width is held at 780 and the height stays 636.
    EXPECT_EQ(controller->window()->size(), QSize(780, 636));
    EXPECT_EQ(controller->window()->pos(), anchored({780, 636}, screens[1]));
    // Needed between the steps: showing while a window is open would keep that window and its
    // size.
    controller->closeWindow();
    screens = {screens[0]};
    rig.pointer.moveTo({10, 100});
    controller->show(false);
    // 600 x 580 less 64 each way is 536 x 516, below the smallest size in both directions, so 620
    // x 560 is used even though it is wider than the screen.
    EXPECT_EQ(controller->window()->size(), QSize(620, 560));
    controller->closeWindow();
    screens.clear();
    controller->show(false);
    EXPECT_EQ(controller->window()->size(), QSize(780, 680));
    // With no screens the fallback work area takes over, and it is large enough for the full size.
    // The empty frame does not matter, since anchored() reads only the work area.
    EXPECT_EQ(controller->window()->pos(), anchored({780, 680}, {{}, kOnboardingFallbackVisibleFrame, false}));
}

TEST_F(WindowControllerTest, ASecondShowOnlyBringsItToTheFront) {
    rig.pointer.moveTo({100, 100});
    controller->show(false);
    const double started = controller->metricsStartedAt();
    OnboardingWindow* window = controller->window();
    dragBackground({-30, 20});
    const QPoint moved = window->pos();
    // Time passes and the pointer goes to the other screen, so a restarted clock or a fresh
    // placement would show up in the checks.
    rig.loop.advance(5);
    rig.pointer.moveTo({2500, 100});
    // Asks for a replay, yet the running session keeps its own kind and start time; only the
    // opening is reported a second time.
    controller->show(true);
    EXPECT_EQ(controller->window(), window);
    EXPECT_EQ(window->pos(), moved);
    EXPECT_FALSE(controller->metricsIsReplay());
    EXPECT_EQ(controller->metricsStartedAt(), started);
    EXPECT_EQ(log, (std::vector<std::string>{"open mac.onboarding.main", "open mac.onboarding.main"}));
}

TEST_F(WindowControllerTest, TheUsersDragStopsReanchoring) {
    rig.pointer.moveTo({100, 100});
    controller->show(false);
    OnboardingWindow* window = controller->window();
    // Before any drag a size change re-anchors; the controller's own moves are not the user's.
    window->setFixedSize(700, 600);
    QCoreApplication::processEvents();
    EXPECT_EQ(window->pos(), anchored({700, 600}, kMain));
    EXPECT_FALSE(controller->userDidMoveWindow());
    // The controller remembers the size it last placed the window for, which lets it tell a size
    // change from a plain move.
    EXPECT_EQ(controller->lastAnchoredSize(), (Size{700, 600}));

    const QPoint before = window->pos();
    dragBackground({-40, 25});
    EXPECT_EQ(window->pos(), before + QPoint(-40, 25));
    EXPECT_TRUE(controller->userDidMoveWindow());
    // The size still changes, but the top left corner stays where the user dropped it.
    window->setFixedSize(720, 620);
    QCoreApplication::processEvents();
    EXPECT_EQ(window->pos(), before + QPoint(-40, 25));
}

TEST_F(WindowControllerTest, WhichMovesCountAsTheUsers) {
    struct Case {
        const char* name;
        bool leftDown;
        bool sizeChanges;
        bool isUsers;
    };
    // The four combinations of button and size change. A move is put down to the system only when
    // the size changed with the button up; a pressed button outweighs the size change, and a move
    // at an unchanged size is the user's.
    const Case cases[] = {
        {"dragged with the left button", true, false, true},
        {"moved without a size change (the keyboard)", false, false, true},
        {"moved by the system with a size change", false, true, false},
        {"a size change while the button is down", true, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The mark of a user's move stays with an open window, so each case needs a new one. On
        // the first pass there is nothing to close, which must do no harm.
        controller->closeWindow();
        rig.pointer.moveTo({100, 100});
        // Undoes a press left by the case before; it has to come ahead of show().
        rig.pointer.release(pointer::kLeftButton);
        controller->show(false);
        OnboardingWindow* window = controller->window();
        // The window system echoing the controller's own placement is no move either.
        controller->windowDidMove();
        ASSERT_FALSE(controller->userDidMoveWindow());
        if (c.leftDown) rig.pointer.press(pointer::kLeftButton);
        if (c.sizeChanges) {
            window->detach();  // the size change arrives together with the move
            // Differs from the 780 x 680 the window opened with on the main screen, so the
            // controller finds a size it has not placed.
            window->setFixedSize(640, 580);
        }
        window->move(window->pos() + QPoint(30, 30));
        // Reports the move directly, so the outcome does not depend on which events the offscreen
        // platform sends.
        controller->windowDidMove();
        EXPECT_EQ(controller->userDidMoveWindow(), c.isUsers);
    }
}

TEST_F(WindowControllerTest, ShowingNeverCountsAsTheUsersMove) {
    rig.pointer.moveTo({100, 100});
    // By the rule in the test above, a move with this button down would be the user's, so the
    // controller has to leave out its own placement while showing.
    rig.pointer.press(pointer::kLeftButton);  // a click on the replay button is still down
    controller->show(true);
    QCoreApplication::processEvents();
    EXPECT_FALSE(controller->userDidMoveWindow());
}

TEST_F(WindowControllerTest, TheTwoExits) {
    struct Case {
        bool skip;
        bool replay;
        std::vector<std::string> after;
    };
    // A replay leaves out the adoption record but still marks completion. The window is reported
    // closed before the tip or the reveal, so neither appears while it is still open.
    const Case cases[] = {
        {false, false, {"adopt finished 12", "completed", "close mac.onboarding.main", "tip"}},
        {true, false, {"adopt skipped 12", "completed", "close mac.onboarding.main", "reveal"}},
        {false, true, {"completed", "close mac.onboarding.main", "tip"}},
        {true, true, {"completed", "close mac.onboarding.main", "reveal"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.skip ? "skip" : "finish") + (c.replay ? " replay" : ""));
        controller->show(c.replay);
        QPointer<OnboardingWindow> window = controller->window();
        EXPECT_EQ(controller->rootView()->model().forceReplay(), c.replay);
        rig.loop.advance(12.4);
        // Drops the "open" entry, leaving only what the exit itself logs.
        log.clear();
        if (c.skip) {
            clickMiddle(*controller->rootView()->skipButton());
        } else {
            controller->rootView()->model().finishAndLaunch();
        }
        EXPECT_EQ(log, c.after);
        // The controller has already let go of the window, but the object is still alive and only
        // hidden. The exit can come from a click on a button inside that window, so destroying it
        // at once would pull the button away in the middle of its own handler.
        EXPECT_EQ(controller->window(), nullptr);
        ASSERT_FALSE(window.isNull());
        EXPECT_FALSE(window->isVisible());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(window.isNull());
    }
}

TEST_F(WindowControllerTest, ClosingItAnyOtherWayRecordsNothing) {
    controller->show(false);
    QPointer<OnboardingWindow> window = controller->window();
    log.clear();
    // Goes through Qt's own close, not through an exit of the model, so no adoption, completion,
    // tip or reveal is logged.
    window->close();
    EXPECT_EQ(log, std::vector<std::string>{"close mac.onboarding.main"});
    // Closing resets the controller at once, without waiting for the window's deletion, so a
    // following show starts with no old size or user's move.
    EXPECT_EQ(controller->window(), nullptr);
    EXPECT_FALSE(controller->userDidMoveWindow());
    EXPECT_EQ(controller->lastAnchoredSize(), Size{});
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(window.isNull());
    // The next show makes a fresh window at the first act.
    controller->show(false);
    EXPECT_EQ(controller->rootView()->model().state().value().act, OnboardingAct::unbox);
}

TEST_F(WindowControllerTest, TheExitsDoNothingOnceTheControllerIsGone) {
    controller->show(false);
    MacOnboardingRootView* root = controller->rootView();
    // The window goes with its controller; a root view kept past it must not call back.
    root->setParent(nullptr);
    controller.reset();
    // Clears what closing may have logged, so any entry found below comes from the two exits.
    log.clear();
    root->model().finishAndLaunch();
    root->model().skipOnboarding();
    EXPECT_TRUE(log.empty());
    // Deleted inside the test, while the rig whose services it was built with still exists.
    delete root;
}

}  // namespace
}  // namespace nappaw::test
