#pragma once
// The den: the application's main window, one per process at most. The controller creates
// the window on the first show (over the window factory the view library implements),
// restores and records its size, tells the dock coordinator when it opens and closes, and
// brings it back on the program's reopen request. Its router lives as long as it does, so
// the category and the settings tab survive closing and reopening. Main actor only.
//
// Sizes and frames are in desktop points (origin top-left, y down); a frame is the window's
// content rectangle.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/Geometry.hpp"
#include "base/RunLoop.hpp"
#include "den/MacDenCategory.hpp"
#include "den/MacDenRouter.hpp"
#include "platform/ScreenList.hpp"

namespace nappaw {

class AppPresence;
class Defaults;
class MacDockActivationCoordinator;
class MacPropCatalog;
class PointerState;

// One den window as the controller drives it (the Qt window implements it).
class DenWindowHost {
public:
    virtual ~DenWindowHost() = default;
    virtual Rect frame() const = 0;
    // Moves and sizes the window without drawing it again now.
    virtual void setFrame(Rect frame) = 0;
    // Keeps the origin, takes the size, and lets the window system centre the window.
    virtual void setSizeAndCentre(Size size) = 0;
    virtual bool isMiniaturized() const = 0;
    virtual void deminiaturize() = 0;
    // Shows and raises the window and gives it the keyboard focus.
    virtual void makeKeyAndOrderFront() = 0;
    // As if the user clicked the close button.
    virtual void performClose() = 0;
};

// What a den window reports back; the controller is it.
class DenWindowDelegate {
public:
    virtual ~DenWindowDelegate() = default;
    // Every change of the window's size.
    virtual void windowDidResize(const DenWindowHost& window) = 0;
    // The title bar's zoom (maximise) request: the frame the window takes instead.
    virtual Rect windowWillUseStandardFrame(const DenWindowHost& window, Rect proposed) = 0;
    // The title bar asked to maximise the window (the zoom button).
    virtual void windowDidRequestZoom(const DenWindowHost& window) = 0;
    virtual void windowWillClose(const DenWindowHost& window) = 0;
};

// Builds a new den window with a fresh den view over the router; not shown yet.
class DenWindowFactory {
public:
    virtual ~DenWindowFactory() = default;
    virtual std::shared_ptr<DenWindowHost> makeDenWindow(Size contentSize, MacDenRouter& router,
                                                         std::function<void()> closeAction,
                                                         DenWindowDelegate& delegate) = 0;
};

class MacDenWindowController final : public DenWindowDelegate {
public:
    static constexpr std::string_view kWindowID = "mac.den.main";
    static constexpr std::string_view kWidthKey = "mac.den.window.width.v2";
    static constexpr std::string_view kHeightKey = "mac.den.window.height.v2";
    // Read only, as a fallback; never written.
    static constexpr std::string_view kOldWidthKey = "mac.den.window.width.v1";
    static constexpr std::string_view kOldHeightKey = "mac.den.window.height.v1";

    static constexpr Size kMinSize{760, 560};
    static constexpr Size kMaxSize{1360, 940};
    static constexpr Size kDefaultSize{980, 720};
    // The older stored pair is used only from this size on.
    static constexpr Size kOldPairMinSize{980, 720};
    // Kept free around the den on its screen (taken off the work area's width and height).
    static constexpr double kScreenMarginPt = 48;
    // The zoom button counts the window as at its largest size within this, per side.
    static constexpr double kZoomMatchTolerancePt = 8;
    // X11 does not report the end of an interactive resize: it counts as ended this long
    // after the last size change (or when the window closes).
    static constexpr double kResizeEndDelaySeconds = 0.25;

    struct Services {
        RunLoop& runLoop;
        Defaults& standard;
        const ScreenList& screens;
        PointerState& pointer;
        const MacPropCatalog& props;
        MacDockActivationCoordinator& dock;
        AppPresence& app;
        DenWindowFactory& windows;
    };

    // Installs its bring-to-front as the dock coordinator's reopen action.
    explicit MacDenWindowController(Services services);
    ~MacDenWindowController() override;
    MacDenWindowController(const MacDenWindowController&) = delete;
    MacDenWindowController& operator=(const MacDenWindowController&) = delete;

    MacDenRouter& router() { return router_; }
    const MacDenRouter& router() const { return router_; }
    // The den window while it exists.
    const std::shared_ptr<DenWindowHost>& window() const { return window_; }

    // Brings the den up at the category (none: where it was). An item id opens the shelf
    // that holds the item (its catalog id decides) and wins over the category.
    void show(std::optional<MacDenCategory> category = std::nullopt,
              std::optional<std::string_view> itemID = std::nullopt);
    // The dock's reopen action: fronts the window when there is one.
    void bringToFront();
    // Records a size the user gave the window, fitted to the den's limits.
    void saveWindowSize(Size size);

    // DenWindowDelegate
    void windowDidResize(const DenWindowHost& window) override;
    Rect windowWillUseStandardFrame(const DenWindowHost& window, Rect proposed) override;
    void windowDidRequestZoom(const DenWindowHost& window) override;
    void windowWillClose(const DenWindowHost& window) override;
    // The zoom button: the window takes the zoom frame, and that size is saved at once.
    void zoom();

    // --- Placement, pure ---
    // The first screen (in the desktop's order) whose frame holds the pointer, else the
    // primary screen, else the first screen, else none.
    static std::optional<DesktopScreen> screenUnderMouse(const std::vector<DesktopScreen>& screens,
                                                         std::optional<Point> mouse);
    // The size within the den's limits and the screen's work area less the margin, never
    // below the minimum; whole points.
    static Size clampedSize(Size desired, const DesktopScreen* screen);
    // The stored size when usable (a value that is missing, not finite or too small is not),
    // else the older pair from 980 x 720 on, else 980 x 720; clamped to the screen.
    static Size restoredSize(const Defaults& standard, const DesktopScreen* screen);
    // Centres the size in the screen's work area (whole points); without a screen the
    // window keeps its origin and the window system centres it.
    static void applyInitialFrame(DenWindowHost& window, const DesktopScreen* screen, Size size);
    // Deminiaturizes, fronts, and fronts once more (with the application activated) on the
    // next turn, holding the window weakly.
    static void orderFrontAndActivate(const std::shared_ptr<DenWindowHost>& window, RunLoop& runLoop,
                                      AppPresence& app);
    // The largest den size that fits the window's screen, or the default size when the
    // window already has about that size; centred in the work area.
    static Rect zoomFrame(Rect windowFrame, Rect proposed, const DesktopScreen* screen);
    // The screen showing most of the frame, else none.
    static std::optional<DesktopScreen> screenOf(Rect frame, const std::vector<DesktopScreen>& screens);
    // Which shelf holds a catalog item: companions, the props by the catalog's lists, else
    // the festival shelf.
    static MacDenCategory category(std::string_view itemID, const MacPropCatalog& props);

private:
    void presentWindow();
    void resizeEnded();
    std::optional<DesktopScreen> currentScreenUnderMouse() const;

    Services services_;
    MacDenRouter router_;
    std::shared_ptr<DenWindowHost> window_;
    bool isApplyingInitialFrame_ = false;
    bool hasUserResizedCurrentWindow_ = false;
    TimerHandle resizeEndTimer_;
    std::shared_ptr<MacDenWindowController*> alive_;
};

}  // namespace nappaw
