#pragma once
// The one onboarding window of the application: a frameless, translucent window above the
// others, dragged by its background, sized from the work area of the screen under the
// pointer and placed by the onboarding's anchoring rule. Until the user moves it, a change
// of its size re-anchors it. It hosts the root view of the acts; the root view's two exits
// (the finish button and skip) record completion, close the window and tell the pet's world
// what to do next. Closing it any other way records nothing, so an unfinished onboarding
// comes back at the next start.
//
// Made once by the application. Main actor only.
#include <cstddef>
#include <functional>
#include <optional>
#include <string_view>
#include <vector>

#include <QObject>
#include <QPointer>
#include <QWidget>

#include "base/Geometry.hpp"
#include "onboarding/view/MacOnboardingRootView.hpp"
#include "onboarding/view/OnboardingActStage.hpp"
#include "onboarding/view/OnboardingViewKit.hpp"

namespace nappaw {

class MacOnboardingWindowController;

// A screen as the controller places windows on it (desktop coordinates, y down).
struct OnboardingScreen {
    Rect frame;
    Rect visibleFrame;  // without panels and docks
    bool isMain = false;
    friend bool operator==(const OnboardingScreen&, const OnboardingScreen&) = default;
};

struct OnboardingWindowServices {
    // What the root view and the acts use.
    OnboardingViewServices view;
    OnboardingPieceMakers makers = OnboardingPieceMakers::acts();
    // The desktop's screens in its own order; unset: the application's screens.
    std::function<std::vector<OnboardingScreen>()> screens;
    // The Dock coordinator: the window opened (or came to the front) / closed.
    std::function<void(std::string_view windowID)> windowDidOpen;
    std::function<void(std::string_view windowID)> windowDidClose;
    // The "adopt_completed" usage event.
    std::function<void(bool skipped, double seconds)> trackAdoptCompleted;
    // Stores the completion flag (kCompletedKey = true).
    std::function<void()> markCompleted;
    // The finish button's way out: the pet comes out onto its tree with the first-open tip.
    std::function<void()> showFirstOpenTip;
    // Skip's way out: the pet shows where it is, even over a full-screen window.
    std::function<void()> revealPetWhereItIs;
};

// The top-level window. Tells its controller of moves, size changes and closing, and
// moves itself when dragged by its background.
class OnboardingWindow final : public QWidget {
public:
    explicit OnboardingWindow(MacOnboardingWindowController* controller);
    // No more notices (the controller is closing it itself).
    void detach() { controller_ = nullptr; }
    // True while a left-button drag of the background is under way.
    bool isDragging() const { return dragging_; }

protected:
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QPointer<MacOnboardingWindowController> controller_;
    bool dragging_ = false;
    QPoint pressGlobal_;
    QPoint pressWindowPos_;
};

class MacOnboardingWindowController final : public QObject {
public:
    static constexpr std::string_view kWindowID = "mac.onboarding.main";
    static constexpr std::string_view kCompletedKey = "lumaro.mac.onboardingCompleted.v1";
    // A size change smaller than this is no change.
    static constexpr double kSizeTolerance = 0.5;

    explicit MacOnboardingWindowController(OnboardingWindowServices services, QObject* parent = nullptr);
    ~MacOnboardingWindowController() override;

    // Shows the window, making it when none is open (replay: from the replay buttons). With
    // a window open it only comes to the front.
    void show(bool replay);
    // The two exits of the root view.
    void completeWithBreakout();
    void completeWithSkip();
    // Takes the window down (nothing recorded).
    void closeWindow();
    // Moves the window to its anchored place on `screen` (or its own screen).
    void applyAnchor(const std::optional<OnboardingScreen>& screen);

    // Notices from the window.
    void windowDidMove();
    void windowDidResize();
    void windowWillClose();

    OnboardingWindow* window() const { return window_; }
    MacOnboardingRootView* rootView() const { return rootView_; }
    bool metricsIsReplay() const { return metricsIsReplay_; }
    double metricsStartedAt() const { return metricsStartedAt_; }  // run-loop uptime
    bool userDidMoveWindow() const { return userDidMoveWindow_; }
    Size lastAnchoredSize() const { return lastAnchoredSize_; }
    const std::optional<OnboardingScreen>& preferredScreen() const { return preferredScreen_; }

private:
    std::vector<OnboardingScreen> screens() const;
    std::optional<Point> pointerLocation() const;
    bool leftButtonDown() const;
    std::optional<OnboardingScreen> screenOfWindow() const;
    std::optional<OnboardingScreen> mainOrFirstScreen() const;
    void bringToFront();
    void forgetWindow();

    OnboardingWindowServices services_;
    QPointer<OnboardingWindow> window_;
    QPointer<MacOnboardingRootView> rootView_;
    std::optional<OnboardingScreen> preferredScreen_;
    bool metricsIsReplay_ = false;
    double metricsStartedAt_ = 0;
    bool isApplyingAnchor_ = false;
    bool userDidMoveWindow_ = false;
    Size lastAnchoredSize_;
    std::optional<Point> lastAnchoredOrigin_;
};

}  // namespace nappaw
