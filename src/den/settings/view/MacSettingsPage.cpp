/*
 * Hosts the settings tabs: a header on top, a scrolling column with the selected tab's section,
 * and a pairing sheet that can cover both. Control comes in through subscriptions: a new tab
 * rebuilds the column, updater news refreshes the dots, and flags in the view state drive the
 * hairline, the scroll to top and the sheet. Scrolling goes the other way, from the scroll bar to
 * the model. The page has no layout of its own, so layoutParts() must run after each change of
 * size or header height. Services must outlive every section built from them, which is why the
 * destructor deletes the child widgets itself.
 */
#include "den/settings/view/MacSettingsPage.hpp"

#include <QHideEvent>
#include <QPainter>
#include <QPainterPath>
#include <QResizeEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QShowEvent>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <utility>

#include "den/MacDenRouter.hpp"
#include "den/MacDenViewState.hpp"
#include "den/settings/MacSettingsHeader.hpp"
#include "den/settings/MacSettingsPageModel.hpp"
#include "den/settings/view/MacSettingsHeaderView.hpp"
#include "den/settings/view/MacSettingsTabStrip.hpp"
#include "updater/MacDirectUpdater.hpp"
#include "paper/PaperInk.hpp"
#include "paper/view/PaperStyle.hpp"

namespace nappaw {

namespace {

constexpr double kPageFrameSeconds = 1.0 / 60;
// The column's sections: 13 above, 20 at the sides and below, 14 between.
constexpr int kPageSectionsTopPt = 13;
constexpr int kPageSectionsSidePt = 20;
constexpr int kPageSectionsBottomPt = 20;
constexpr int kPageSectionsSpacingPt = 14;
// The devices tab's card.
constexpr int kPageCardPaddingPt = 18;
constexpr double kPageCardRadiusPt = 24;
// The dimmed page behind the sheet.
constexpr double kPageSheetBackdropOpacity = 0.28;
constexpr int kPageSheetMarginPt = 24;

// Without a devices section, the devices tab still shows its rounded card of light paper.
class PageDevicesCard final : public QWidget {
public:
    explicit PageDevicesCard(QWidget* parent) : QWidget(parent) {
        setObjectName(QStringLiteral("settingsDevicesCard"));
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(kPageCardPaddingPt, kPageCardPaddingPt, kPageCardPaddingPt, kPageCardPaddingPt);
        column->setSpacing(kPageSectionsSpacingPt);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath card;
        card.addRoundedRect(QRectF(rect()), kPageCardRadiusPt, kPageCardRadiusPt);
        p.fillPath(card, paperColor(PaperInk::paper));
    }
};

// Covers the page while the sheet shows: the page dimmed behind, the sheet in the middle.
// A sheet taller than the page (the den at its smallest) scrolls inside its place, so its
// last actions can still be reached.
class PageSheetHost final : public QWidget {
public:
    explicit PageSheetHost(QWidget* parent) : QWidget(parent), scroller_(new QScrollArea(this)) {
        setObjectName(QStringLiteral("settingsSheetHost"));
        // Clicks on the dimmed page do nothing (the sheet has no dismiss of its own there).
        setAttribute(Qt::WA_NoMousePropagation);
        scroller_->setObjectName(QStringLiteral("settingsSheetScroll"));
        scroller_->setFrameShape(QFrame::NoFrame);
        scroller_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        scroller_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        // placeSheet() sets the sheet's size, so the scroll area must not stretch it.
        scroller_->setWidgetResizable(false);
        scroller_->setAutoFillBackground(false);
        scroller_->viewport()->setAutoFillBackground(false);
    }
    void setSheet(QWidget* sheet) {
        sheet_ = sheet;
        // The scroll area takes the sheet over, so deleting the host deletes the sheet too.
        scroller_->setWidget(sheet);
        placeSheet();
    }
    // Sizes the sheet, then centres the scroller. On a page of 700 by 400 the room is 652 by 352;
    // a sheet of 360 by 420 is too tall, so with a bar 15 wide the scroller becomes 375 by 352 and
    // stands at 162, 24.
    void placeSheet() {
        // A resize can arrive before the sheet is set.
        if (!sheet_) return;
        // A sheet with neither layout nor size hint reports an invalid size; it gets 360 by 420.
        const QSize hint = sheet_->sizeHint().isValid() ? sheet_->sizeHint() : QSize(360, 420);
        const int roomWidth = std::max(0, width() - 2 * kPageSheetMarginPt);
        const int roomHeight = std::max(0, height() - 2 * kPageSheetMarginPt);
        const int sheetWidth = std::min(hint.width(), roomWidth);
        // Asked for the width already cut to the room, since wrapped text grows taller as it
        // narrows.
        const int sheetHeight = sheet_->hasHeightForWidth() ? sheet_->heightForWidth(sheetWidth) : hint.height();
        const bool scrolls = sheetHeight > roomHeight;
        // The bar's width is added to the scroller, so that the bar stands beside the sheet and
        // not over its right edge, as long as the room allows it.
        const int bar = scrolls ? scroller_->verticalScrollBar()->sizeHint().width() : 0;
        sheet_->resize(sheetWidth, sheetHeight);
        const int w = std::min(sheet_->width() + bar, std::max(roomWidth, 0));
        const int h = std::min(sheet_->height(), roomHeight);
        scroller_->setGeometry((width() - w) / 2, (height() - h) / 2, w, h);
    }

protected:
    void resizeEvent(QResizeEvent* event) override {
        QWidget::resizeEvent(event);
        placeSheet();
    }
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(rect(), paperColor(PaperInk::ink.withOpacity(kPageSheetBackdropOpacity)));
    }
    // The empty body leaves the press accepted, where QWidget's own handler would ignore it.
    void mousePressEvent(QMouseEvent*) override {}

private:
    QScrollArea* scroller_;
    QWidget* sheet_ = nullptr;
};

// Plain paper for a tab whose section the app did not hand in; about one row tall, so the
// page does not look collapsed. `name` is the object name tests find it by.
QWidget* makeSettingsBlankSection(const char* name, QWidget* parent) {
    auto* blank = new QWidget(parent);
    blank->setObjectName(QString::fromLatin1(name));
    blank->setMinimumHeight(120);
    return blank;
}

}  // namespace

MacSettingsPage::MacSettingsPage(Services services, QWidget* parent) : QWidget(parent), services_(std::move(services)) {
    setObjectName(QStringLiteral("settingsPage"));
    setAutoFillBackground(false);
    stateLifetime_ = services_.state.lifetime;
    RunLoop* loop = services_.environment.runLoop;
    // The model's clock gives 0 when there is no run loop.
    model_ = std::make_unique<MacSettingsPageModel>(MacSettingsPageModel::Services{
        services_.router, services_.state, services_.suites,
        [loop]() -> std::int64_t { return loop ? loop->epochMillis() : 0; }, services_.petName, services_.loginItem,
        services_.refreshNotificationAuthorization, services_.environment.feedback});

    column_ = new QScrollArea(this);
    column_->setObjectName(QStringLiteral("mac.den.settings.scroll"));
    column_->setFrameShape(QFrame::NoFrame);
    column_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    column_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // The content follows the viewport's width, which matters because there is no horizontal bar
    // to reach anything wider.
    column_->setWidgetResizable(true);
    column_->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    QPalette paper = column_->palette();
    paper.setColor(QPalette::Window, paperColor(PaperInk::cream));
    paper.setColor(QPalette::Base, paperColor(PaperInk::cream));
    column_->setPalette(paper);
    column_->viewport()->setAutoFillBackground(true);
    // The top marker sits at the column's top: its y in the column's space is minus the offset.
    QObject::connect(column_->verticalScrollBar(), &QScrollBar::valueChanged, this,
                     [this](int value) {
                         // With the bar at 40 the model is told -40.
                         if (stateAlive()) model_->updateSettingsScrolled(-static_cast<double>(value));
                     });

    header_ = new MacSettingsHeaderView(services_.environment,
                                        [this](MacSettingsTab tab) { model_->selectSettingsTab(tab); }, this);
    header_->setScrolled(services_.state.isSettingsContentScrolled.value());

    tabSub_ = services_.router.settingsTab.subscribe([this](const MacSettingsTab&) {
        refreshTabs();
        rebuildColumn();
    });
    scrolledSub_ = services_.state.isSettingsContentScrolled.subscribe(
        [this](const bool& scrolled) { header_->setScrolled(scrolled); });
    // The token's number is not read; its being published is the request.
    resetSub_ = services_.state.settingsScrollResetToken.subscribe([this](const int&) { scrollSettingsToTop(); });
    sheetSub_ = services_.state.showQRPairingSheet.subscribe([this](const bool& shown) { presentSheet(shown); });
    // The updater is optional; without one there is nothing to subscribe to and the badge stays
    // false.
    if (services_.updater) {
        phaseSub_ = services_.updater->phase().subscribe([this](const MacUpdatePhase&) { refreshTabs(); });
        dismissedSub_ = services_.updater->dismissedVersion().subscribe(
            [this](const std::optional<std::string>&) { refreshTabs(); });
    }
    // The first fill, from the current values. It comes last because these calls use header_,
    // column_ and model_.
    refreshTabs();
    rebuildColumn();
    // A sheet already asked for before the page was built shows at once.
    presentSheet(services_.state.showQRPairingSheet.value());
}

MacSettingsPage::~MacSettingsPage() {
    // Nothing of the page may run once its parts are going.
    scrollFrames_.cancel();
    // This bar's handler uses model_, so it is cut before the column is deleted.
    QObject::disconnect(column_->verticalScrollBar(), nullptr, this, nullptr);
    tabSub_ = {};
    scrolledSub_ = {};
    resetSub_ = {};
    sheetSub_ = {};
    phaseSub_ = {};
    dismissedSub_ = {};
    // Every part (sections and sheets waiting to be deleted too) goes while what the makers
    // keep alive is still here.
    sheetHost_ = nullptr;
    sheet_ = nullptr;
    tabContent_ = nullptr;
    // QWidget's own destructor would delete the children only after the members, services_ among
    // them, are gone. Only direct children are listed, because each one deletes its own; a
    // recursive list would hold pointers to widgets already deleted.
    qDeleteAll(findChildren<QWidget*>(Qt::FindDirectChildrenOnly));
    header_ = nullptr;
    column_ = nullptr;
}

// Brings the strip in line with the selected tab and the updater, then measures again. Dots change
// the strip's width, and that can change the arrangement: a header that goes from one row to two
// gets taller, so the column has to move down as well.
void MacSettingsPage::refreshTabs() {
    const MacSettingsTab selected = services_.router.settingsTab.value();
    const bool badge = services_.updater != nullptr && services_.updater->hasUpdateBadge();
    MacSettingsTabStrip& strip = header_->strip();
    strip.setSelectedTab(selected);
    for (const MacSettingsTab tab : kAllMacSettingsTabs)
        strip.setShowsDot(tab, macSettingsTabShowsDot(tab, selected, badge));
    header_->relayout();
    layoutParts();
}

// Returns a widget in every case, because rebuildColumn() adds the result to a layout unchecked. A
// missing maker and a maker that returns null both end in the blank section.
QWidget* MacSettingsPage::makeTabContent(MacSettingsTab tab, QWidget* parent) {
    const auto made = [parent](const SectionMaker& maker) -> QWidget* { return maker ? maker(parent) : nullptr; };
    switch (tab) {
        case MacSettingsTab::desk: {
            QWidget* desk = made(services_.makeDeskSection);
            return desk ? desk : makeSettingsBlankSection("settingsBlank.desk", parent);
        }
        case MacSettingsTab::care: {
            QWidget* care = made(services_.makeCareSection);
            return care ? care : makeSettingsBlankSection("settingsBlank.care", parent);
        }
        case MacSettingsTab::syncPro: {
            // The devices section draws its own card; plain paper stands on an empty one.
            if (QWidget* devices = made(services_.makeDevicesSection)) return devices;
            auto* card = new PageDevicesCard(parent);
            // The cast holds because PageDevicesCard installs a QVBoxLayout in its constructor.
            static_cast<QVBoxLayout*>(card->layout())
                ->addWidget(makeSettingsBlankSection("settingsBlank.syncPro", card));
            return card;
        }
        case MacSettingsTab::more: {
            QWidget* more = made(services_.makeMoreSection);
            return more ? more : makeSettingsBlankSection("settingsBlank.more", parent);
        }
    }
    return makeSettingsBlankSection("settingsBlank", parent);
}

void MacSettingsPage::rebuildColumn() {
    // A fresh column for the tab, starting at its top (as a scroll view of its own would).
    scrollFrames_.cancel();
    // takeWidget() hands the old content back without deleting it. It becomes a child of the page,
    // so the destructor still finds it if the page goes first, and deleteLater() lets a handler
    // inside it that switched the tab return before it is destroyed.
    if (QWidget* old = column_->takeWidget()) {
        old->hide();
        old->setParent(this);
        old->deleteLater();
    }
    // Made without a parent; column_ owns it from setWidget() on.
    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("settingsColumnContent"));
    auto* stack = new QVBoxLayout(content);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(0);
    auto* marker = new QWidget(content);
    marker->setObjectName(QStringLiteral("mac.den.settings.scroll.top"));
    marker->setFixedHeight(1);
    stack->addWidget(marker);
    auto* sections = new QWidget(content);
    sections->setObjectName(QStringLiteral("settingsSections"));
    auto* sectionStack = new QVBoxLayout(sections);
    sectionStack->setContentsMargins(kPageSectionsSidePt, kPageSectionsTopPt, kPageSectionsSidePt,
                                     kPageSectionsBottomPt);
    sectionStack->setSpacing(kPageSectionsSpacingPt);
    // Reads the router's present tab, so the column matches it whoever asked for the rebuild.
    tabContent_ = makeTabContent(services_.router.settingsTab.value(), sections);
    sectionStack->addWidget(tabContent_);
    stack->addWidget(sections);
    stack->addStretch(1);
    column_->setWidget(content);
    column_->verticalScrollBar()->setValue(0);
    // Told directly, because a bar that already stands at 0 sends no valueChanged.
    model_->updateSettingsScrolled(0);
}

// Moves the column to its top, eased over frames when there is a run loop and motion is allowed,
// otherwise at once. A second call during the run starts again from the present offset and keeps
// the timer.
void MacSettingsPage::scrollSettingsToTop() {
    QScrollBar* bar = column_->verticalScrollBar();
    RunLoop* loop = services_.environment.runLoop;
    if (!loop || services_.environment.reducesMotion() || bar->value() == 0) {
        scrollFrames_.cancel();
        bar->setValue(0);
        return;
    }
    scrollFrom_ = bar->value();
    scrollStart_ = services_.environment.now();
    if (!scrollFrames_.active()) scrollFrames_ = loop->scheduleRepeating(kPageFrameSeconds, [this] { scrollTick(); });
}

void MacSettingsPage::scrollTick() {
    const double u = (services_.environment.now() - scrollStart_) / MacSettingsHeaderMeasures::kScrollToTopSeconds;
    // From an offset of 400, an eased value of 0.75 leaves 100 to go.
    const double position = scrollFrom_ * (1 - macSettingsEaseOut(u));
    column_->verticalScrollBar()->setValue(static_cast<int>(std::lround(position)));
    // The last tick sets its position first and then ends the timer.
    if (u >= 1) scrollFrames_.cancel();
}

// Follows the showQRPairingSheet flag. Repeated values do no harm: a second true finds sheetHost_
// set, and a second false finds it null.
void MacSettingsPage::presentSheet(bool shown) {
    if (!shown) {
        if (sheetHost_) {
            sheetHost_->hide();
            // The sheet may be the one asking to close: let its call return first.
            sheetHost_->deleteLater();
            sheetHost_ = nullptr;
            sheet_ = nullptr;
        }
        return;
    }
    if (sheetHost_ || !services_.makeQRPairingSheet) return;
    auto* host = new PageSheetHost(this);
    // The close callback holds the view state and not the page; clearing the flag there comes back
    // here through sheetSub_, which takes the sheet down.
    MacDenViewState* state = &services_.state;
    sheet_ = services_.makeQRPairingSheet([state] { state->showQRPairingSheet.set(false); }, host);
    // A maker that gives nothing leaves the page uncovered, and the flag keeps its value.
    if (!sheet_) {
        host->deleteLater();
        return;
    }
    // Stored only once there is a sheet, so a set sheetHost_ means sheet_ is set too.
    sheetHost_ = host;
    host->setSheet(sheet_);
    host->setGeometry(rect());
    host->show();
    host->raise();
    sheet_->show();
}

void MacSettingsPage::layoutParts() {
    // The height depends on the width, so it is asked for first; the column gets the rest. A page
    // 640 high with a header of 96 leaves 544.
    const int headerHeight = header_->heightForWidth(width());
    header_->setGeometry(0, 0, width(), headerHeight);
    column_->setGeometry(0, headerHeight, width(), std::max(0, height() - headerHeight));
    // The header stays in front of the column.
    header_->raise();
    // Raising the header put it above the sheet, so the host is raised again after it.
    if (sheetHost_) {
        sheetHost_->setGeometry(rect());
        sheetHost_->raise();
    }
}

void MacSettingsPage::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    layoutParts();
}

void MacSettingsPage::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), paperColor(PaperInk::cream));
}

void MacSettingsPage::settingsPageDidAppear() {
    // The page comes back at the top of its column.
    scrollFrames_.cancel();
    column_->verticalScrollBar()->setValue(0);
    // Comes after the bar is moved, so a page left scrolled has already reported offset 0 to the
    // model.
    model_->settingsPageDidAppear();
}

void MacSettingsPage::settingsPageDidDisappear() {
    // Stops a running scroll, so that no frames move a hidden column.
    scrollFrames_.cancel();
    model_->settingsPageDidDisappear();
}

void MacSettingsPage::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Spontaneous events come from the window system, as when the window is minimised; only a show
    // by the application counts as appearing.
    if (!event->spontaneous() && stateAlive()) settingsPageDidAppear();
}

void MacSettingsPage::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    if (!event->spontaneous() && stateAlive()) settingsPageDidDisappear();
}

}  // namespace nappaw
