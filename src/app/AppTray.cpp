/*
 * Builds the menu model, the popover and its feed, then puts the popover's content in one of two
 * windows: a popup under the status item, or an ordinary window when the item is unavailable.
 * Model snapshots flow through the subscription to the icon's label, and popup closings flow back
 * to the MacMenuBarExtra with their cause. The parts refer to one another, so the constructor
 * creates them in dependency order and the destructor takes them down explicitly. The choice of
 * window is made once, in the constructor.
 */
#include "app/AppTray.hpp"

#include <QApplication>
#include <QCloseEvent>
#include <QCursor>
#include <QGuiApplication>
#include <QHideEvent>
#include <QLocale>
#include <QMouseEvent>
#include <QScreen>
#include <QVBoxLayout>
#include <QWidget>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "base/Calendar.hpp"
#include "base/Log.hpp"
#include "base/Text.hpp"
#include "base/Published.hpp"
#include "characters/SkinCatalog.hpp"
#include "linux/QtStatusItem.hpp"
#include "menubar/MacMenuModel.hpp"
#include "menubar/icon/MacDockIconManager.hpp"
#include "menubar/icon/MacMenuBarExtra.hpp"
#include "menubar/icon/MenuBarSnapshotLabel.hpp"
#include "menubar/icon/view/QtMenuBarIconRenderer.hpp"
#include "menubar/icon/view/QtMenuTracking.hpp"
#include "updater/MacDirectUpdater.hpp"
#include "fish/MacFishStore.hpp"
#include "menubar/language/MacLanguageManager.hpp"
#include "menubar/placement/TrayPopoverPlacement.hpp"
#include "menubar/popover/MacTrayPopover.hpp"
#include "menubar/view/MacTrayPopoverView.hpp"
#include "menubar/view/TrayPopoverWorldBridge.hpp"
#include "platform/ResourceFolder.hpp"

namespace nappaw {

namespace {

// A missing or unreadable picture gives a null QImage, not an error.
QImage appTrayPaperImage(const ResourceFolder& bundle) {
    const auto path = bundle.find(MacDockIconManager::kPaperAsset, "png");
    if (!path) return {};
    QImage image(QString::fromStdString(path->string()));
    return image;
}

// Read afresh for each placement, so a screen added, removed or rearranged since the last one is
// taken into account. The available rectangle leaves out panels and docks where the desktop
// reports them.
std::vector<TrayScreen> appTrayScreens() {
    std::vector<TrayScreen> screens;
    for (const QScreen* screen : QGuiApplication::screens()) {
        const QRect g = screen->geometry();
        const QRect a = screen->availableGeometry();
        screens.push_back(TrayScreen{.geometry = Rect(g.x(), g.y(), g.width(), g.height()),
                                     .available = Rect(a.x(), a.y(), a.width(), a.height())});
    }
    return screens;
}

// "zh_CN", "en": the first of the user's preferred languages (the display language chosen in
// the settings, else the desktop's).
std::optional<std::string> appTrayFirstLanguage(const Defaults& standard) {
    std::vector<std::string> system;
    for (const QString& language : QLocale::system().uiLanguages()) system.push_back(language.toStdString());
    const char* variable = std::getenv("LANGUAGE");
    const auto languages =
        preferredLanguages(standard, variable ? std::optional<std::string_view>(variable) : std::nullopt, system);
    if (languages.empty()) return std::nullopt;
    std::string first = languages.front();
    // Replaces the separators throughout the name: "zh-Hans-CN" becomes "zh_Hans_CN".
    std::replace(first.begin(), first.end(), '-', '_');
    return first;
}

// The popover under the tray icon: a frameless popup that closes on a press outside it.
class TrayPopupWindow final : public QWidget, public MenuBarPopover {
public:
    TrayPopupWindow(MacTrayPopover& popover, const SkinCatalog& skins, PaperEnvironment paper, const QImage& paperImage)
        : QWidget(nullptr, Qt::Popup | Qt::FramelessWindowHint) {
        setWindowTitle(QStringLiteral("Lumaro"));
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        // Ties the window's size to the view's size hint, so a card that opens or closes resizes
        // the window by itself and brings resizeEvent in.
        layout->setSizeConstraint(QLayout::SetFixedSize);
        // The window is the view's Qt parent and deletes it, while the view works on a popover the
        // window does not own. The popover must therefore outlive this window.
        view_ = new MacTrayPopoverView(popover, &skins, paper, this);
        view_->setPaperBackground(paperImage);
        layout->addWidget(view_);
    }

    // How the popup went away, told once per closing.
    std::function<void(PopoverCloseCause)> didClose;

    bool isShown() const override { return isVisible(); }
    void show(const StatusItemActivation& where) override {
        // The icon's rectangle and the pointer are kept from the moment of opening, because
        // place() runs again on later resizes, when the pointer may be somewhere else.
        anchor_ = where.iconGeometry;
        const QPoint cursor = QCursor::pos();
        pointer_ = Point{static_cast<double>(cursor.x()), static_cast<double>(cursor.y())};
        pressedOutside_ = false;
        // Size first, then place: the position is worked out from the popup's size.
        adjustSize();
        place();
        QWidget::show();
        raise();
        activateWindow();
    }
    // Goes through hide(), so a close from code reaches hideEvent and reports its cause as other.
    void close() override { hide(); }

protected:
    void mousePressEvent(QMouseEvent* event) override {
        // A popup sees the press that closes it, outside its own rectangle.
        if (!rect().contains(event->position().toPoint())) pressedOutside_ = true;
        // The base class closes a popup on an outside press, which can run hideEvent before this
        // call returns. The flag has to be set by then, or the cause would read as other.
        QWidget::mousePressEvent(event);
    }
    void hideEvent(QHideEvent* event) override {
        QWidget::hideEvent(event);
        // A spontaneous hide comes from the window system, not from a close in this program, so it
        // is not told as a closing.
        if (event->spontaneous()) return;
        const PopoverCloseCause cause = pressedOutside_ ? PopoverCloseCause::outsidePress : PopoverCloseCause::other;
        // Cleared before the callback, so one outside press cannot colour the next closing.
        pressedOutside_ = false;
        if (didClose) didClose(cause);
    }
    void resizeEvent(QResizeEvent* event) override {
        QWidget::resizeEvent(event);
        // A card opening or closing changes the height: keep the popover where it belongs.
        if (isVisible()) place();
    }

private:
    void place() {
        // Takes the larger of hint and current size in each direction: a hint of 320 by 500
        // against a window still at 320 by 420 places for 320 by 500.
        const QSize size = sizeHint().expandedTo(this->size());
        const Point origin = placeTrayPopover(TrayPopoverRequest{
            .iconGeometry = anchor_,
            .pointer = pointer_,
            .popover = Size(size.width(), size.height()),
            .screens = appTrayScreens()});
        move(static_cast<int>(origin.x), static_cast<int>(origin.y));
    }

    MacTrayPopoverView* view_ = nullptr;
    std::optional<Rect> anchor_;
    Point pointer_{};
    bool pressedOutside_ = false;
};

// The popover's content in an ordinary window, for desktops without a tray.
class TrayStandInWindow final : public QWidget {
public:
    TrayStandInWindow(MacTrayPopover& popover, const SkinCatalog& skins, PaperEnvironment paper,
                      const QImage& paperImage)
        : QWidget(nullptr, Qt::Window) {
        setWindowTitle(QStringLiteral("Lumaro"));
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSizeConstraint(QLayout::SetFixedSize);
        auto* view = new MacTrayPopoverView(popover, &skins, paper, this);
        view->setPaperBackground(paperImage);
        layout->addWidget(view);
    }

    // Shows the window on the screen under the pointer, centred there the first time, and
    // brings it forward.
    void present() {
        // Only the first showing picks a position; later ones leave the window where the user
        // moved it.
        if (!placed_) {
            adjustSize();
            const QScreen* screen = QGuiApplication::screenAt(QCursor::pos());
            // No screen lies under the pointer when it is in a gap between screens. With no
            // primary screen either, the window system chooses the place.
            if (!screen) screen = QGuiApplication::primaryScreen();
            if (screen) {
                const QRect area = screen->availableGeometry();
                // For a 1920 by 1040 area at the origin the centre is (959, 519), so a 400 by 600
                // window goes to (759, 219).
                move(area.center() - QPoint(width() / 2, height() / 2));
            }
            placed_ = true;
        }
        // Clears only the minimized bit and keeps the other states; show() alone would leave a
        // minimized window minimized.
        if (isMinimized()) setWindowState(windowState() & ~Qt::WindowMinimized);
        show();
        raise();
        activateWindow();
    }

private:
    bool placed_ = false;
};

}  // namespace

// Everything the tray owns. Once constructed, either popup and extra are set or standIn is, not
// both. The services hold references and pointers, so the objects behind them must outlive the
// tray.
struct AppTray::Parts {
    explicit Parts(Services services) : s(std::move(services)) {}

    Services s;
    std::unique_ptr<MacMenuModel> model;
    std::unique_ptr<QtMenuTracking> tracking;
    QtStatusItem item;
    QtMenuBarIconRenderer renderer;
    std::unique_ptr<WorldTrayPopoverActions> actions;
    std::unique_ptr<MacTrayPopover> popover;
    std::unique_ptr<TrayPopoverFeed> feed;
    std::unique_ptr<TrayPopupWindow> popup;
    std::unique_ptr<TrayStandInWindow> standIn;
    std::unique_ptr<MacMenuBarExtra> extra;
    Subscription snapshotSubscription;
    Subscription awaitingSubscription;
    bool standInWaiting = false;
};

AppTray::AppTray(Services services) : parts_(std::make_unique<Parts>(std::move(services))) {
    Parts& p = *parts_;
    p.model = std::make_unique<MacMenuModel>(
        p.s.world, MacMenuModelServices{.runLoop = p.s.runLoop,
                                        .notifications = p.s.notifications,
                                        .suites = p.s.suites,
                                        .fish = p.s.fish,
                                        .updater = p.s.updater,
                                        .presenceStore = p.s.presenceStore});
    p.tracking = std::make_unique<QtMenuTracking>(p.s.notifications);

    p.actions = std::make_unique<WorldTrayPopoverActions>(
        p.s.world, p.s.runLoop, Calendar::system(), p.s.updater,
        WorldTrayPopoverActions::Hooks{.openStretch = p.s.openStretch,
                                       .quitApplication = [] { QCoreApplication::quit(); }});
    p.popover = std::make_unique<MacTrayPopover>(
        MacTrayPopoverServices{.loop = p.s.runLoop,
                               .actions = *p.actions,
                               .reduceMotion = p.s.reduceMotion,
                               .standardDefaults = p.s.standardDefaults,
                               .effectiveSkinID = p.s.effectiveSkinID,
                               .firstPreferredLanguage = appTrayFirstLanguage(p.s.standardDefaults)},
        [this](MacDenCategory category) {
            // openDen is looked up at the moment of the click and may be empty; calling an empty
            // std::function would throw.
            if (parts_->s.openDen) parts_->s.openDen(category);
        },
        [this] {
            Parts& q = *parts_;
            if (q.popup) q.popup->close();
            if (q.standIn) q.standIn->showMinimized();
        });
    p.feed = std::make_unique<TrayPopoverFeed>(*p.popover, *p.model, p.s.fish, p.s.updater);
    if (p.s.awaitingArrivalForStretch) {
        p.awaitingSubscription = p.s.awaitingArrivalForStretch->observe(
            [this](bool awaiting) { parts_->popover->setAwaitingArrivalForStretch(awaiting); });
    }

    PaperEnvironment paper = p.s.paper;
    // A paper environment that arrives without a bundle borrows the app's, which the caller keeps
    // alive.
    if (!paper.bundle) paper.bundle = &p.s.bundle;
    const QImage paperImage = appTrayPaperImage(p.s.bundle);
    if (p.item.available()) {
        p.popup = std::make_unique<TrayPopupWindow>(*p.popover, p.s.skins, paper, paperImage);
        p.extra = std::make_unique<MacMenuBarExtra>(p.item, p.renderer, p.s.scheme, *p.popup, p.s.runLoop);
        // Connected after extra exists, because the callback uses it without a check.
        p.popup->didClose = [this](PopoverCloseCause cause) { parts_->extra->popoverDidClose(cause); };
        p.snapshotSubscription = p.model->snapshot().subscribe(
            [this](const MacMenuModel::Snapshot& snapshot) { parts_->extra->show(menuBarLabel(snapshot)); });
        // Sets the first label directly, so the icon does not depend on the subscription
        // delivering a value before the model next changes.
        p.extra->show(menuBarLabel(p.model->snapshot().value()));
        // The windows a desktop app lists under its icon's right click.
        std::vector<StatusItemMenuEntry> menu;
        if (p.s.openHowToPlay)
            menu.push_back({localized("怎么玩", "托盘图标右键菜单：打开怎么玩窗口"), p.s.openHowToPlay});
        if (p.s.openDesktopSettings)
            menu.push_back({localized("桌面设置", "托盘图标右键菜单：打开桌面设置窗口"), p.s.openDesktopSettings});
        p.item.setMenu(std::move(menu));
    } else {
        logLine("tray: unavailable: " + p.item.unavailableReason() + "; showing the tray window");
        p.standIn = std::make_unique<TrayStandInWindow>(*p.popover, p.s.skins, paper, paperImage);
        // The window already exists here but stays unshown; welcomeClosed() or reopen() presents
        // it.
        if (p.s.standInWaitsForWelcome) p.standInWaiting = true;
        else p.standIn->present();
    }

}

// Subscriptions go first, because their callbacks reach into extra and popover. After that users
// go before what they use: extra before the popup it drives, the feed before the popover and model
// it joins, and the popover before its actions.
AppTray::~AppTray() {
    Parts& p = *parts_;
    p.snapshotSubscription = {};
    p.awaitingSubscription = {};
    // The windows and their views go before the popover they read.
    p.extra.reset();
    p.popup.reset();
    p.standIn.reset();
    p.feed.reset();
    p.popover.reset();
    p.actions.reset();
    p.tracking.reset();
    p.model.reset();
}

// The popup is created only on the tray branch and lives until destruction, so its presence is the
// answer.
bool AppTray::inTray() const { return parts_->popup != nullptr; }

void AppTray::reopen() {
    // A restart by the user ends the wait, so the welcome closing later does not bring the window
    // forward a second time.
    parts_->standInWaiting = false;
    if (parts_->standIn) parts_->standIn->present();
}

void AppTray::welcomeClosed() {
    // Does nothing in a tray, or when reopen() has already shown the window.
    if (!parts_->standInWaiting) return;
    reopen();
}

}  // namespace nappaw
