/*
 * Creates, sizes, fronts and closes the single den window. A show first points the shared router
 * at a category, then raises the window it has or builds one at a size restored from stored
 * numbers and fitted to a screen. Resize, zoom and close reports are acted on only when they come
 * from window_. One flag mutes resize handling while the first frame is applied, the other marks a
 * size worth saving at close. Callbacks that may run later reach the controller through a weak
 * copy of alive_.
 */
#include "den/MacDenWindowController.hpp"

#include <algorithm>
#include <cmath>

#include "base/Defaults.hpp"
#include "den/MacDockActivationCoordinator.hpp"
#include "fish/wire/FishCatalogItem.hpp"
#include "platform/AppPresence.hpp"
#include "platform/PointerState.hpp"
#include "props/MacPropCatalog.hpp"

namespace nappaw {

namespace {

// Halves away from zero, as every size and origin of the den is rounded.
double denWholePoint(double value) { return std::round(value); }

// A stored number; missing, of another kind or not finite reads as 0.
double denStoredNumber(const Defaults& defaults, std::string_view key) {
    const std::optional<double> value = defaults.number(key);
    // Zero lies below both minimums that restoredSize tests, so one bad number rules out its whole
    // pair.
    return value && std::isfinite(*value) ? *value : 0;
}

// substr stops at the end of a shorter text, so "char" compared with "char." is simply unequal,
// not an error.
bool denStartsWith(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }

template <class Styles>
bool denListHolds(const Styles& styles, std::string_view id) {
    return std::any_of(styles.begin(), styles.end(), [id](const auto& entry) { return entry.style.id == id; });
}

}  // namespace

// alive_ owns a small box holding this pointer. Callbacks keep the box weakly and lock it before
// use, so one that runs after the controller is destroyed finds nothing and does nothing.
MacDenWindowController::MacDenWindowController(Services services)
    : services_(services), alive_(std::make_shared<MacDenWindowController*>(this)) {
    std::weak_ptr<MacDenWindowController*> weak = alive_;
    services_.dock.setOnDockReopen([weak] {
        if (const auto alive = weak.lock()) (*alive)->bringToFront();
    });
}

// The dock coordinator is held by reference and must still exist here.
MacDenWindowController::~MacDenWindowController() {
    services_.dock.setOnDockReopen(nullptr);
    resizeEndTimer_.cancel();
}

// The router is set before the window is looked at, so a new window is built over the right
// category and an open one switches to it.
void MacDenWindowController::show(std::optional<MacDenCategory> category, std::optional<std::string_view> itemID) {
    if (itemID) {
        // Companions keep their own ids: only a bare prop id becomes a furniture id, so a
        // companion item still opens the companions shelf.
        const std::string catalogID =
            denStartsWith(*itemID, "char.") ? std::string(*itemID) : FishCatalogItem::canonicalFurnitureItemID(*itemID);
        // The class name is spelled out because the parameter called category hides the static
        // method.
        router_.category.set(MacDenWindowController::category(catalogID, services_.props));
    } else if (category) {
        router_.category.set(*category);
    }
    router_.profileItemID.set(std::nullopt);

    if (window_) {
        // The dock hears of an already open window too, which restores the regular activation
        // policy if something had changed it.
        services_.dock.windowDidOpen(kWindowID);
        presentWindow();
        return;
    }

    const std::optional<DesktopScreen> screen = currentScreenUnderMouse();
    const DesktopScreen* screenPtr = screen ? &*screen : nullptr;
    const Size size = restoredSize(services_.standard, screenPtr);

    // Raised before the factory runs, because building and placing the window can change its size,
    // and such changes must not be recorded as the user's.
    isApplyingInitialFrame_ = true;
    hasUserResizedCurrentWindow_ = false;
    resizeEndTimer_.cancel();
    std::shared_ptr<DenWindowHost> created;
    {
        std::weak_ptr<MacDenWindowController*> weak = alive_;
        // Closes whichever window is the den's at the time; nothing once it is gone.
        auto closeAction = [weak] {
            const auto alive = weak.lock();
            if (!alive) return;
            if (const auto window = (*alive)->window_) window->performClose();
        };
        created = services_.windows.makeDenWindow(size, router_, std::move(closeAction), *this);
    }
    // Without a window the flag must still drop, or later resizes would go unsaved. The dock is
    // not told of an opening, while the router keeps its new category for the next show.
    if (!created) {
        isApplyingInitialFrame_ = false;
        return;
    }
    // Placed while window_ is still empty, so a resize reported now also fails the identity check
    // in windowDidResize.
    applyInitialFrame(*created, screenPtr, size);
    isApplyingInitialFrame_ = false;
    window_ = std::move(created);

    services_.dock.windowDidOpen(kWindowID);
    presentWindow();
}

void MacDenWindowController::presentWindow() {
    if (window_) orderFrontAndActivate(window_, services_.runLoop, services_.app);
}

// Unlike show, this leaves the router alone, so the den comes back on the page it had.
void MacDenWindowController::bringToFront() {
    if (!window_) return;
    services_.app.activateIgnoringOtherApps();
    if (window_->isMiniaturized()) window_->deminiaturize();
    window_->makeKeyAndOrderFront();
}

void MacDenWindowController::saveWindowSize(Size size) {
    // While miniaturized the window keeps its last recorded size.
    if (isApplyingInitialFrame_ || (window_ && window_->isMiniaturized())) return;
    if (!std::isfinite(size.width) || !std::isfinite(size.height)) return;
    // Rounding applies between the limits only: 1000.5 is stored as 1001, while 1400 becomes 1360
    // and 700 becomes 760. The screen plays no part here; restoredSize fits the size to one when
    // it is read back.
    const double width = size.width <= kMinSize.width   ? kMinSize.width
                         : size.width > kMaxSize.width ? kMaxSize.width
                                                       : denWholePoint(size.width);
    const double height =
        size.height <= kMinSize.height ? kMinSize.height : std::min(kMaxSize.height, denWholePoint(size.height));
    DefaultsBatch batch(services_.standard);
    services_.standard.setNumber(kWidthKey, width);
    services_.standard.setNumber(kHeightKey, height);
}

void MacDenWindowController::windowDidResize(const DenWindowHost& window) {
    if (&window != window_.get() || isApplyingInitialFrame_) return;
    hasUserResizedCurrentWindow_ = true;
    // Every size change restarts the wait for the end of the resize.
    std::weak_ptr<MacDenWindowController*> weak = alive_;
    resizeEndTimer_ = services_.runLoop.schedule(kResizeEndDelaySeconds, [weak] {
        if (const auto alive = weak.lock()) (*alive)->resizeEnded();
    });
}

// Runs when the resize timer fires. It reads the frame at that moment, so only the size the window
// ended at is stored, not the steps on the way.
void MacDenWindowController::resizeEnded() {
    if (!window_ || isApplyingInitialFrame_) return;
    hasUserResizedCurrentWindow_ = true;
    saveWindowSize(window_->frame().size);
}

Rect MacDenWindowController::windowWillUseStandardFrame(const DenWindowHost& window, Rect proposed) {
    const Rect frame = window.frame();
    std::optional<DesktopScreen> screen = screenOf(frame, services_.screens.screens().value());
    // A frame that overlaps no screen falls back to the one under the pointer.
    if (!screen) screen = currentScreenUnderMouse();
    return zoomFrame(frame, proposed, screen ? &*screen : nullptr);
}

void MacDenWindowController::windowDidRequestZoom(const DenWindowHost& window) {
    if (&window == window_.get()) zoom();
}

void MacDenWindowController::zoom() {
    if (!window_) return;
    // The window's own frame goes in as the proposal, so with no screen known the zoom keeps the
    // present origin.
    const Rect target = windowWillUseStandardFrame(*window_, window_->frame());
    window_->setFrame(target);
    if (isApplyingInitialFrame_) return;
    // The zoom is not a live resize: its size is kept at once.
    hasUserResizedCurrentWindow_ = true;
    // If setFrame reported the resize before returning, the timer is already running; cancelling
    // it avoids a second save of the same size.
    resizeEndTimer_.cancel();
    saveWindowSize(target.size);
}

void MacDenWindowController::windowWillClose(const DenWindowHost& window) {
    if (&window != window_.get()) return;
    // A resize still waiting for its end ends now.
    resizeEndTimer_.cancel();
    // Saved only after a resize or zoom. A stored 1300 x 900 that was shrunk to fit a small screen
    // thus survives a plain open and close. This must come before window_ is emptied, since
    // saveWindowSize asks it whether it is miniaturized.
    if (hasUserResizedCurrentWindow_) saveWindowSize(window.frame().size);
    hasUserResizedCurrentWindow_ = false;
    // The window object goes once the close has run through.
    std::shared_ptr<DenWindowHost> closing = std::move(window_);
    // The posted closure does nothing but own the window, so it outlives this call, which the
    // window itself may have made. With window_ already empty, a show in the meantime builds a new
    // window.
    services_.runLoop.post([closing] {});
    router_.profileItemID.set(std::nullopt);
    services_.dock.windowDidClose(kWindowID);
}

// An unavailable pointer, or a query without an answer, leaves mouse empty, and the choice falls
// to the primary screen.
std::optional<DesktopScreen> MacDenWindowController::currentScreenUnderMouse() const {
    std::optional<Point> mouse;
    if (services_.pointer.available()) {
        if (const auto snapshot = services_.pointer.query()) mouse = snapshot->location;
    }
    return screenUnderMouse(services_.screens.screens().value(), mouse);
}

// --- Placement ---

std::optional<DesktopScreen> MacDenWindowController::screenUnderMouse(const std::vector<DesktopScreen>& screens,
                                                                      std::optional<Point> mouse) {
    if (mouse) {
        for (const DesktopScreen& screen : screens)
            if (screen.frame.contains(*mouse)) return screen;
    }
    for (const DesktopScreen& screen : screens)
        if (screen.isPrimary) return screen;
    if (!screens.empty()) return screens.front();
    return std::nullopt;
}

// A work area of 1280 x 720 leaves 1232 x 672, so the default 980 x 720 comes out as 980 x 672.
// One of 640 x 480 still allows 760 x 560, so there the window is larger than the work area. An
// infinite size ends at the upper limit.
Size MacDenWindowController::clampedSize(Size desired, const DesktopScreen* screen) {
    // A size that is not a number takes the default.
    const double w = std::isnan(desired.width) ? kDefaultSize.width : desired.width;
    const double h = std::isnan(desired.height) ? kDefaultSize.height : desired.height;
    double upperWidth = kMaxSize.width;
    double upperHeight = kMaxSize.height;
    if (screen) {
        // Raised to the minimum first, so the upper limit can't fall below the lower one.
        const double availableWidth = std::max(screen->visibleFrame.width() - kScreenMarginPt, kMinSize.width);
        const double availableHeight = std::max(screen->visibleFrame.height() - kScreenMarginPt, kMinSize.height);
        upperWidth = std::min(kMaxSize.width, availableWidth);
        upperHeight = std::min(kMaxSize.height, availableHeight);
    }
    return {denWholePoint(std::min(std::max(w, kMinSize.width), upperWidth)),
            denWholePoint(std::min(std::max(h, kMinSize.height), upperHeight))};
}

Size MacDenWindowController::restoredSize(const Defaults& standard, const DesktopScreen* screen) {
    Size chosen = kDefaultSize;
    const Size current{denStoredNumber(standard, kWidthKey), denStoredNumber(standard, kHeightKey)};
    const Size older{denStoredNumber(standard, kOldWidthKey), denStoredNumber(standard, kOldHeightKey)};
    // Width and height are judged as a pair: 1200 x 500 is passed over entirely, not repaired side
    // by side.
    if (current.width >= kMinSize.width && current.height >= kMinSize.height) {
        chosen = current;
    } else if (older.width >= kOldPairMinSize.width && older.height >= kOldPairMinSize.height) {
        chosen = older;
    }
    return clampedSize(chosen, screen);
}

// The size is expected to be clamped already. In a work area from 0 to 1920, a width of 980 starts
// at 960 - 490 = 470.
void MacDenWindowController::applyInitialFrame(DenWindowHost& window, const DesktopScreen* screen, Size size) {
    if (screen) {
        const Rect& visible = screen->visibleFrame;
        window.setFrame(Rect(denWholePoint(visible.midX() - size.width / 2),
                             denWholePoint(visible.midY() - size.height / 2), size.width, size.height));
    } else {
        window.setSizeAndCentre(size);
    }
}

void MacDenWindowController::orderFrontAndActivate(const std::shared_ptr<DenWindowHost>& window, RunLoop& runLoop,
                                                   AppPresence& app) {
    if (!window) return;
    if (window->isMiniaturized()) window->deminiaturize();
    window->makeKeyAndOrderFront();
    std::weak_ptr<DenWindowHost> weak = window;
    // The app is captured by reference and must outlive the posted turn. If the window is gone by
    // then, the application is still activated but nothing is raised.
    runLoop.post([weak, &app] {
        app.activateIgnoringOtherApps();
        if (const auto w = weak.lock()) w->makeKeyAndOrderFront();
    });
}

// With a 1920 x 1080 work area the large size is 1360 x 940. A window of 1355 x 935 counts as
// large and goes to 980 x 720; one of 1355 x 900 grows instead, as both sides must match. In a
// 1028 x 768 work area both sizes are 980 x 720, so zooming only centres the window.
Rect MacDenWindowController::zoomFrame(Rect windowFrame, Rect proposed, const DesktopScreen* screen) {
    const Size large = clampedSize(kMaxSize, screen);
    const bool atLarge = std::abs(windowFrame.width() - large.width) <= kZoomMatchTolerancePt &&
                         std::abs(windowFrame.height() - large.height) <= kZoomMatchTolerancePt;
    const Size target = atLarge ? clampedSize(kDefaultSize, screen) : large;
    if (!screen) return {proposed.origin, target};
    const Rect& visible = screen->visibleFrame;
    return {denWholePoint(visible.midX() - target.width / 2), denWholePoint(visible.midY() - target.height / 2),
            target.width, target.height};
}

std::optional<DesktopScreen> MacDenWindowController::screenOf(Rect frame, const std::vector<DesktopScreen>& screens) {
    const DesktopScreen* best = nullptr;
    double bestArea = 0;
    for (const DesktopScreen& screen : screens) {
        const Rect overlap = screen.frame.intersection(frame);
        const double area = overlap.width() * overlap.height();
        // Strictly greater, so on a tie the earlier screen stays and an overlap without area never
        // counts.
        if (area > bestArea) {
            bestArea = area;
            best = &screen;
        }
    }
    if (best) return *best;
    return std::nullopt;
}

// The lists hold ids without the prefix, so it is cut off before the lookup. A furniture id found
// in none of them, and an id with neither prefix, end at the festival shelf.
MacDenCategory MacDenWindowController::category(std::string_view itemID, const MacPropCatalog& props) {
    static constexpr std::string_view kFurniturePrefix = "furn.mac.";
    if (denStartsWith(itemID, "char.")) return MacDenCategory::pets;
    if (denStartsWith(itemID, kFurniturePrefix)) {
        const std::string_view id = itemID.substr(kFurniturePrefix.size());
        // One list at a time, in this order; the first that holds the id wins.
        const auto contents = props.contents();
        if (denListHolds(contents->trees, id)) return MacDenCategory::trees;
        if (denListHolds(contents->mats, id)) return MacDenCategory::mats;
        if (denListHolds(contents->wands, id)) return MacDenCategory::wands;
        if (denListHolds(contents->accessories, id)) return MacDenCategory::accessories;
    }
    return MacDenCategory::festival;
}

}  // namespace nappaw
