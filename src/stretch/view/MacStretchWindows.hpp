#pragma once
// The stretch window: the one place a stretch set starts from (tray, windows, the pet's
// menu). Opening brings the pet here, takes it off the desktop while the window shows it,
// and enters the window in the open-window set; closing undoes all three. Main actor only.
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "base/Geometry.hpp"
#include "base/Published.hpp"

class QWidget;

namespace nappaw {

class AppWindowRegistry;
class MacStretchSession;
class PointerState;
class ResourceFolder;
class PaperFeedback;
class ReduceMotionSetting;
class RunLoop;
class ScreenList;
struct DesktopScreen;

// What the stretch window asks of the desktop playground and the shared pet. The app
// implements it over the playground world; tests record the calls.
class MacStretchWorld {
public:
    virtual ~MacStretchWorld() = default;

    // The pet is away at a friend's, as this computer sees the shared pet.
    virtual bool isPetVisitingFriend() const = 0;
    // Calls the pet back; with announce, a pet at a friend's says so on screen.
    virtual void callPetOver(bool announce) = 0;
    // Brings the pet onto this computer for a stretch (does not wait for it).
    virtual void summonForStretch() = 0;
    // Forgets the callback of a pending arrival.
    virtual void clearArrivalSettled() = 0;

    virtual bool isPlaygroundHidden() const = 0;
    virtual bool isManuallyHidden() const = 0;
    virtual void setManuallyHidden(bool hidden) = 0;
    virtual void setManualOverrideFullscreen(bool on) = 0;
    // The idle monitor sees a full-screen window or a mirrored screen.
    virtual bool isFullscreenOrSharing() const = 0;
    // Ends the pet's free play and hides the desktop playground.
    virtual void interruptPlayForSession() = 0;
    virtual void refreshSkinMotionState(bool force) = 0;
    virtual void refreshExecutionPowerState() = 0;
};

class MacStretchWindows {
public:
    // Identifier of the window in the open-window set.
    static constexpr std::string_view kWindowIdentifier = "mac.stretch";
    static constexpr double kWidthPt = 440;
    static constexpr double kHeightPt = 640;
    // The repetition count's size before text scaling.
    static constexpr double kHeroSizePt = 88;

    struct Services {
        RunLoop& loop;
        MacStretchSession& session;  // the one session of the process, reused by every opening
        MacStretchWorld& world;
        AppWindowRegistry& dock;  // where the window reports that it opens and closes
        const ScreenList& screens;
        PointerState& pointer;
        const ResourceFolder* bundle = nullptr;  // the paper image; none: plain paper colour
        // What the paper kit's buttons read; none: motion allowed, nothing felt.
        const ReduceMotionSetting* reduceMotion = nullptr;
        PaperFeedback* paperFeedback = nullptr;
    };

    explicit MacStretchWindows(Services services);
    ~MacStretchWindows();
    MacStretchWindows(const MacStretchWindows&) = delete;
    MacStretchWindows& operator=(const MacStretchWindows&) = delete;

    // Starts a stretch from any caller; returns at once. An open window only comes to the
    // front and its set goes on.
    void openStretch();
    // Ends the wait for an arriving pet (the world calls it when the pet leaves or is
    // grabbed on its way in).
    void cancelArrivalWait();

    // Always false: the window opens at once, without waiting for the pet's arrival.
    const Published<bool>& isAwaitingArrivalForStretch() const { return isAwaitingArrivalForStretch_; }
    // The window while it exists (also while minimised or behind others).
    QWidget* stretchWindow() const;
    MacStretchSession& session() const { return services_.session; }
    // The opening took the pet off the desktop, so closing brings the playground back.
    bool hidPlayground() const { return hidPlayground_; }

    // Top-left of a window of the given size centred at whole points in the visible part
    // of the screen under the pointer (else the primary screen, else the first one);
    // none when there is no screen.
    static std::optional<Point> centredOrigin(const std::vector<DesktopScreen>& screens,
                                              std::optional<Point> pointer, Size size);

private:
    class Window;

    void presentStretchWindow();
    void bringToFront(QWidget& window);
    void placeOnMouseScreen(QWidget& window, double width, double height);
    void windowWillClose(QWidget* window);
    void startSession();

    Services services_;
    Published<bool> isAwaitingArrivalForStretch_{false};
    Window* stretchWindow_ = nullptr;  // owned; deleted after it closes
    bool hidPlayground_ = false;
};

}  // namespace nappaw
