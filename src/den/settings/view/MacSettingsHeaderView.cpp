/*
 * Lays out and paints the settings title, the tab strip and the hairline under them. place() does
 * the measuring for a given width without changing the view; heightForWidth() uses it to answer
 * the parent, and relayout() stores its result and moves the strip. The hairline is one share
 * between 0 and 1: setScrolled() picks the target, a repeating timer asks for repaints, and
 * hairline() works out the present value from the clock. Painting reads only the stored rectangles
 * and that share, so relayout() must follow any change of the strip's widths.
 */
#include "den/settings/view/MacSettingsHeaderView.hpp"

#include <QFontMetricsF>
#include <QPainter>
#include <QPalette>
#include <QResizeEvent>
#include <QScrollArea>
#include <QScrollBar>

#include <algorithm>
#include <cmath>
#include <utility>

#include "base/Text.hpp"
#include "den/settings/view/MacSettingsTabStrip.hpp"
#include "paper/PaperInk.hpp"
#include "paper/view/PaperStyle.hpp"

namespace nappaw {

namespace {

constexpr double kHeaderFrameSeconds = 1.0 / 60;

QFont headerTitleFont() { return paperQFont(MacType::title); }

QString headerTitleText() {
    return paperText(localized("桌面设置", "主窗口侧栏分类：桌面设置与关于"));
}

}  // namespace

MacSettingsHeaderView::MacSettingsHeaderView(PaperEnvironment environment,
                                             std::function<void(MacSettingsTab)> onSelect, QWidget* parent)
    : QWidget(parent), environment_(environment) {
    setObjectName(QStringLiteral("settingsHeader"));
    setAccessibleName(headerTitleText());
    // Qt does not clear the background for an opaque widget, so paintEvent has to fill the whole
    // rectangle first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // Paper behind the strip's capsule too, whatever the desktop's scheme.
    QPalette paper = palette();
    for (const auto role : {QPalette::Window, QPalette::Base, QPalette::Button})
        paper.setColor(role, paperColor(PaperInk::cream));
    setPalette(paper);
    stripScroll_ = new QScrollArea(this);
    stripScroll_->setObjectName(QStringLiteral("settingsTabStripScroll"));
    stripScroll_->setFrameShape(QFrame::NoFrame);
    stripScroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    stripScroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The strip keeps the size relayout() gives it, even when that is wider than the scroller.
    stripScroll_->setWidgetResizable(false);
    stripScroll_->setAutoFillBackground(false);
    stripScroll_->viewport()->setAutoFillBackground(false);
    // Made without a parent; setWidget below hands it to the scroll area, which then owns it.
    strip_ = new MacSettingsTabStrip(environment, std::move(onSelect));
    stripScroll_->setWidget(strip_);
    relayout();
}

double MacSettingsHeaderView::titleWidth() const {
    return std::ceil(QFontMetricsF(headerTitleFont()).horizontalAdvance(headerTitleText()));
}

// Measures the strip in both its forms, lets choose() pick the arrangement, then places title and
// strip for it. Being const, it can be asked about any width without moving anything.
MacSettingsHeaderView::Placement MacSettingsHeaderView::place(double width) const {
    using namespace MacSettingsHeaderMeasures;
    Placement placement;
    const double regular = strip_->widthFor(false);
    const double compact = strip_->widthFor(true);
    placement.layout = MacSettingsHeaderLayout::choose(width, titleWidth(), regular, compact);
    const bool compactStrip = placement.layout.compactStrip();
    const double stripWidth = compactStrip ? compact : regular;
    const double stripHeight = MacSettingsTabStripMetrics::of(compactStrip)
                                   .height(strip_->button(MacSettingsTab::desk)->sizeHint().height());
    const double titleHeight = std::ceil(QFontMetricsF(headerTitleFont()).height());
    // Never negative, even when the header is narrower than its two side paddings.
    const double inner = std::max(0.0, width - 2 * kPaddingSidePt);
    const double shownTitleWidth = std::min(titleWidth(), inner);
    if (placement.layout.arrangement == MacSettingsHeaderArrangement::row) {
        // The taller part sets the row height and the other is centred in it: a title 30 high
        // beside a strip 36 high starts 3 lower.
        const double rowHeight = std::max(titleHeight, stripHeight);
        placement.title = QRectF(kPaddingSidePt, kPaddingTopPt + (rowHeight - titleHeight) / 2, shownTitleWidth,
                                 titleHeight);
        placement.strip = QRectF(width - kPaddingSidePt - stripWidth, kPaddingTopPt + (rowHeight - stripHeight) / 2,
                                 stripWidth, stripHeight);
        placement.contentBottom = kPaddingTopPt + rowHeight;
    } else {
        placement.title = QRectF(kPaddingSidePt, kPaddingTopPt, shownTitleWidth, titleHeight);
        // The frame stops at the inner width: a strip 340 wide with 300 to spare gets a frame of
        // 300, and the last 40 are reached by scrolling.
        placement.strip = QRectF(kPaddingSidePt, kPaddingTopPt + titleHeight + placement.layout.gapPt,
                                 std::min(stripWidth, inner), stripHeight);
        placement.contentBottom = placement.strip.bottom();
    }
    return placement;
}

int MacSettingsHeaderView::heightForWidth(int width) const {
    using namespace MacSettingsHeaderMeasures;
    const Placement placement = place(width);
    // Rounded up so the hairline at the bottom is not cut off: a sum of 71.2 returns 72.
    return static_cast<int>(std::ceil(placement.contentBottom + kPaddingBottomPt + kHairlineHeightPt));
}

QSize MacSettingsHeaderView::sizeHint() const {
    // Before the first layout the width may be 0, so at least 1 is measured.
    const int width = std::max(this->width(), 1);
    return {width, heightForWidth(width)};
}

void MacSettingsHeaderView::relayout() {
    const Placement placement = place(width());
    layout_ = placement.layout;
    titleRect_ = placement.title;
    contentBottom_ = placement.contentBottom;
    // The form comes before the resize, because the strip's size hint is read for the form it now
    // has.
    strip_->setCompact(layout_.compactStrip());
    strip_->resize(strip_->sizeHint());
    stripScroll_->setGeometry(placement.strip.toAlignedRect());
    // In the other forms the whole strip fits, so an offset left from a narrower width is dropped.
    if (layout_.stripForm != MacSettingsTabStripForm::compactScrolling)
        stripScroll_->horizontalScrollBar()->setValue(0);
    // This tells a parent layout only. MacSettingsPage places the header by hand, so it calls
    // layoutParts() after relayout().
    updateGeometry();
    update();
}

void MacSettingsHeaderView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    relayout();
}

void MacSettingsHeaderView::setScrolled(bool scrolled) {
    if (scrolled_ == scrolled) return;
    scrolled_ = scrolled;
    const double target = scrolled ? 1 : 0;
    // Without a run loop no frame could be scheduled, so the line jumps; equal ends mean there is
    // nothing left to blend.
    if (!environment_.runLoop || environment_.reducesMotion()) {
        frames_.cancel();
        shareFrom_ = shareTo_ = target;
    } else {
        // From wherever the line is now.
        const double now = environment_.now();
        // Must use the old start time, before it is replaced below. Turning back when the share
        // has reached 0.75 makes the new way run from 0.75 to 0, with the full duration again. At
        // rest both ends are equal, so u has no effect.
        const double u = (now - animationStart_) / MacSettingsHeaderMeasures::kHairlineAnimationSeconds;
        shareFrom_ = shareFrom_ + (shareTo_ - shareFrom_) * macSettingsEaseOut(u);
        shareTo_ = target;
        animationStart_ = now;
        // A timer that is already running is kept; it picks up the new ends and start time.
        if (!frames_.active())
            frames_ = environment_.runLoop->scheduleRepeating(kHeaderFrameSeconds, [this] { tick(); });
    }
    update();
}

void MacSettingsHeaderView::tick() {
    if (environment_.now() - animationStart_ >= MacSettingsHeaderMeasures::kHairlineAnimationSeconds) {
        // Both ends are made equal, so that the next setScrolled() starts from the settled share.
        shareFrom_ = shareTo_;
        frames_.cancel();
    }
    update();
}

MacSettingsHairline MacSettingsHeaderView::hairline() const {
    // At rest the target is the answer, and the clock is not read.
    if (!frames_.active()) return MacSettingsHairline::between(shareTo_);
    const double u = (environment_.now() - animationStart_) / MacSettingsHeaderMeasures::kHairlineAnimationSeconds;
    return MacSettingsHairline::between(shareFrom_ + (shareTo_ - shareFrom_) * macSettingsEaseOut(u));
}

QRectF MacSettingsHeaderView::hairlineRect() const {
    const MacSettingsHairline line = hairline();
    const double y = contentBottom_ + MacSettingsHeaderMeasures::kPaddingBottomPt;
    // The inset counts at both ends: 400 wide with an inset of 20 gives a line of 360, starting at
    // 20.
    return QRectF(line.insetPt, y, std::max(0.0, width() - 2 * line.insetPt), line.heightPt);
}

void MacSettingsHeaderView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), paperColor(PaperInk::cream));
    p.setRenderHint(QPainter::TextAntialiasing);
    const QFont font = headerTitleFont();
    p.setFont(font);
    p.setPen(paperColor(PaperInk::ink));
    // One line: cut with an ellipsis when even the stacked header is narrower than the title.
    const QString shown =
        QFontMetricsF(font).elidedText(headerTitleText(), Qt::ElideRight, titleRect_.width() + 0.5);
    p.drawText(titleRect_, Qt::AlignLeft | Qt::AlignVCenter, shown);
    p.fillRect(hairlineRect(), paperColor(hairline().colour));
}

}  // namespace nappaw
