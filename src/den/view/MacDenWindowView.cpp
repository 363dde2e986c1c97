/*
 * Places the den's regions by hand and rebuilds them when the router's published values change.
 * Subscriptions to the category, the profile item and the locked item lead to rebuildContent,
 * rebuildProfile and inlineRedeemStrip, which swap widgets and end in layoutRegions. That one pass
 * measures the window and decides geometry and visibility from the router and the widgets that
 * exist. Sections get references to the router and to state_, so they must not use them after this
 * view is gone. Replaced widgets are hidden at once and deleted later.
 */
#include "den/view/MacDenWindowView.hpp"

#include <QEvent>
#include <QHideEvent>
#include <QPainter>
#include <QPalette>
#include <QResizeEvent>
#include <QScrollArea>
#include <QShowEvent>

#include <algorithm>
#include <cmath>

#include "den/MacDenRouter.hpp"
#include "den/view/MacDenSectionFactory.hpp"
#include "paper/PaperInk.hpp"
#include "paper/view/PaperStyle.hpp"

namespace nappaw {

namespace {

// The den draws in the light scheme whatever the desktop's: paper behind everything, ink text.
QPalette denPaperPalette() {
    QPalette palette;
    const QColor paper = paperColor(PaperInk::cream);
    const QColor ink = paperColor(PaperInk::ink);
    // All three groups are set, so the colours hold when the window loses focus or a control is
    // disabled.
    for (const auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        palette.setColor(group, QPalette::Window, paper);
        palette.setColor(group, QPalette::Base, paper);
        palette.setColor(group, QPalette::AlternateBase, paper);
        palette.setColor(group, QPalette::Button, paper);
        palette.setColor(group, QPalette::WindowText, ink);
        palette.setColor(group, QPalette::Text, ink);
        palette.setColor(group, QPalette::ButtonText, ink);
    }
    return palette;
}

QScrollArea* denScrollArea(const char* name, QWidget* parent) {
    auto* area = new QScrollArea(parent);
    area->setObjectName(QString::fromLatin1(name));
    area->setFrameShape(QFrame::NoFrame);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    area->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    area->setWidgetResizable(true);
    area->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    area->setAutoFillBackground(true);
    area->viewport()->setAutoFillBackground(true);
    return area;
}

// Two neighbours from 0 to 100.4 and from 100.4 to 200.8 become 0 to 100 and 100 to 201. Rounding
// the second width by itself would give 100 and end at 200, a pixel short. The max keeps a region
// with crossed edges empty rather than negative.
QRect denPixelRect(const Rect& r) {
    // Regions meet without gaps: edges are rounded, sizes follow from them.
    const int x0 = static_cast<int>(std::lround(r.minX()));
    const int y0 = static_cast<int>(std::lround(r.minY()));
    const int x1 = static_cast<int>(std::lround(r.maxX()));
    const int y1 = static_cast<int>(std::lround(r.maxY()));
    return QRect(x0, y0, std::max(0, x1 - x0), std::max(0, y1 - y0));
}

}  // namespace

MacDenWindowView::MacDenWindowView(Services services, const MacDenViewState::Inputs& stateInputs, QWidget* parent)
    : QWidget(parent), services_(std::move(services)), state_(stateInputs) {
    setObjectName(QStringLiteral("denWindowView"));
    setPalette(denPaperPalette());
    setAutoFillBackground(true);
    closeDen_ = services_.onClose;

    const MacDenSectionContext context{services_.router, state_, closeDen_};
    strip_ = services_.sections.makePanoramaStrip(context, this);
    sidebar_ = denScrollArea("denSidebarScroll", this);
    // Made without a parent because the scroll area takes ownership in setWidget; a null sidebar
    // leaves the area empty.
    if (QWidget* sidebar = services_.sections.makeSidebar(context, nullptr)) sidebar_->setWidget(sidebar);
    hairline_ = new QWidget(this);
    hairline_->setObjectName(QStringLiteral("denHairline"));
    categoryScroll_ = denScrollArea("denCategoryScroll", this);

    // Measured before the first build, because rebuildContent reads the picture height before
    // layoutRegions has run.
    layout_ = MacDenLayout::measure({static_cast<double>(width()), static_cast<double>(height())});
    categorySub_ = services_.router.category.subscribe([this](const MacDenCategory&) {
        // Another shelf: the strip of the item picked on the last one closes.
        services_.router.inlineLockedItemID.set(std::nullopt);
        rebuildContent();
    });
    profileSub_ = services_.router.profileItemID.subscribe([this](const auto&) { rebuildProfile(); });
    inlineLockedSub_ =
        services_.router.inlineLockedItemID.subscribe([this](const auto& itemID) { inlineRedeemStrip(itemID); });
    rebuildContent();
    rebuildProfile();
    inlineRedeemStrip(services_.router.inlineLockedItemID.value());
}

// Ends the tasks while the child widgets still exist. QWidget's destructor deletes those after
// state_ is gone, so a section must not use the state in its own destructor.
MacDenWindowView::~MacDenWindowView() { state_.cancelTasks(); }

QWidget* MacDenWindowView::panoramaStrip() const { return strip_ && strip_->isVisible() ? strip_ : nullptr; }

QWidget* MacDenWindowView::sidebarArea() const { return sidebar_->isVisible() ? sidebar_ : nullptr; }

QWidget* MacDenWindowView::contentArea() const {
    if (settings_ && settings_->isVisible()) return settings_;
    return categoryScroll_->isVisible() ? categoryScroll_ : nullptr;
}

// The settings page is built once and kept; a shelf page is replaced when its category or picture
// height differs from what was built. Going from today to settings and back leaves builtCategory_
// at today, so with the same height the old page returns as it was.
void MacDenWindowView::rebuildContent() {
    const MacDenCategory category = services_.router.category.value();
    const MacDenSectionContext context{services_.router, state_, closeDen_};
    if (category == MacDenCategory::settings) {
        if (!settings_) settings_ = services_.sections.makeSettingsPage(context, this);
    } else if (builtCategory_ != category || builtArtHeight_ != layout_.shelfArtHeight) {
        // A new page for the category, or for the new picture height of its shelves.
        if (QWidget* old = categoryScroll_->takeWidget()) {
            // Kept as a hidden child until deleted, so it never outlives the view.
            old->setParent(this);
            old->hide();
            old->deleteLater();
        }
        if (QWidget* page = services_.sections.makeCategoryPage(context, category, layout_.shelfArtHeight, nullptr))
            categoryScroll_->setWidget(page);
        // Recorded even if the factory gave no page, so the build is not tried again until the
        // category or height changes.
        builtCategory_ = category;
        builtArtHeight_ = layout_.shelfArtHeight;
    }
    layoutRegions();
}

void MacDenWindowView::rebuildProfile() {
    const std::optional<std::string>& itemID = services_.router.profileItemID.value();
    if (profile_) {
        // The page's back action sets profileItemID and so can arrive here while a handler of this
        // page is still running. Deleting it on the spot would pull it from under that handler.
        profile_->hide();
        profile_->deleteLater();
        profile_ = nullptr;
    }
    if (itemID) {
        const MacDenSectionContext context{services_.router, state_, closeDen_};
        MacDenRouter* router = &services_.router;
        profile_ = services_.sections.makeProfilePage(
            context, *itemID, [router] { router->profileItemID.set(std::nullopt); }, this);
    }
    layoutRegions();
}

void MacDenWindowView::inlineRedeemStrip(const std::optional<std::string>& itemID) {
    if (inlineStrip_) {
        // Later: the strip may be the one whose button is answering right now.
        inlineStrip_->hide();
        inlineStrip_->deleteLater();
        inlineStrip_ = nullptr;
    }
    if (itemID && services_.makeInlineRedeemStrip) {
        const MacDenSectionContext context{services_.router, state_, closeDen_};
        inlineStrip_ = services_.makeInlineRedeemStrip(context, *itemID, this);
    }
    layoutRegions();
}

void MacDenWindowView::layoutRegions() {
    const Size content{static_cast<double>(width()), static_cast<double>(height())};
    layout_ = MacDenLayout::measure(content);
    // A profile hides the other regions without destroying them, so they come back as they were
    // left.
    const bool covered = profile_ != nullptr;
    const bool settings = services_.router.category.value() == MacDenCategory::settings;

    if (profile_) {
        profile_->setGeometry(rect());
        profile_->show();
        profile_->raise();
    }
    if (strip_) {
        strip_->setGeometry(denPixelRect(layout_.stripFrame()));
        strip_->setVisible(!covered);
    }
    sidebar_->setGeometry(denPixelRect(layout_.sidebarFrame(content)));
    sidebar_->setVisible(!covered);
    hairline_->setGeometry(denPixelRect(layout_.hairlineFrame(content)));
    hairline_->setVisible(!covered);
    const QRect contentRect = denPixelRect(layout_.contentFrame(content));
    // The redeem strip stands under the shelves of a shelf category, across the page's width.
    const MacDenCategory category = services_.router.category.value();
    const bool shelves = category != MacDenCategory::settings && category != MacDenCategory::today;
    QRect shelfRect = contentRect;
    if (inlineStrip_) {
        const bool stripShown = !covered && shelves;
        inlineStrip_->setVisible(stripShown);
        if (stripShown) {
            const int wanted = inlineStrip_->hasHeightForWidth() ? inlineStrip_->heightForWidth(contentRect.width())
                                                                 : inlineStrip_->sizeHint().height();
            // With 400 pixels of content and 250 wanted, the strip gets 200 and the shelves 200. A
            // widget with no size hint reports -1 and gets 0. The upper bound cannot fall below
            // the lower one because denPixelRect gives no negative height.
            const int stripHeight = std::clamp(wanted, 0, contentRect.height() / 2);
            shelfRect.setHeight(contentRect.height() - stripHeight);
            // QRect::bottom() is the last row inside: a shelf from 100 with height 250 ends at
            // 349, so the strip starts at 350.
            inlineStrip_->setGeometry(contentRect.left(), shelfRect.bottom() + 1, contentRect.width(), stripHeight);
            inlineStrip_->raise();
        }
    }
    categoryScroll_->setGeometry(shelfRect);
    categoryScroll_->setVisible(!covered && !settings);
    if (settings_) {
        settings_->setGeometry(contentRect);
        settings_->setVisible(!covered && settings);
    }
    update();
}

bool MacDenWindowView::event(QEvent* event) {
    // A child without a layout above it asks here when its size changes: the redeem strip
    // grows by its feedback line.
    if (event->type() == QEvent::LayoutRequest && inlineStrip_) layoutRegions();
    return QWidget::event(event);
}

void MacDenWindowView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    const double artHeight = MacDenLayout::measure({static_cast<double>(width()), static_cast<double>(height())})
                                 .shelfArtHeight;
    // Crossing the wide layout switches the shelves' picture height at once.
    if (services_.router.category.value() != MacDenCategory::settings && artHeight != builtArtHeight_) {
        // layout_ still holds the last pass, so the new height goes in first for rebuildContent to
        // read. That call ends in layoutRegions, hence the return. Under settings the rebuild
        // waits: the next change to a shelf category finds the height differing from
        // builtArtHeight_.
        layout_.shelfArtHeight = artHeight;
        rebuildContent();
        return;
    }
    layoutRegions();
}

void MacDenWindowView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), paperColor(PaperInk::cream));
    // hairline_ has no painting of its own; it holds the place, and its geometry is filled here.
    if (!profile_) painter.fillRect(hairline_->geometry(), paperColor(PaperInk::inkHairline));
}

void MacDenWindowView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Spontaneous shows come from the window system, such as restoring a minimised window, and do
    // not count as appearing.
    if (!event->spontaneous() && services_.onAppear) services_.onAppear();
}

void MacDenWindowView::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    // Leaving the screen (not a minimised window) ends the view's short tasks.
    if (!window()->isMinimized()) state_.cancelTasks();
}

}  // namespace nappaw
