/*
 * Lays out and paints the den's category list by hand, without a Qt layout. A new revision from
 * the sections and a moved category both lead to the same rebuild, which reads the rows afresh,
 * updates or creates a button per category, then recomputes the geometry and repaints. Clicks run
 * the other way: DenSidebar::press compares the pressed category with the current one, and its
 * outcome decides which callbacks run and whether the selection moves. The sections are held by
 * reference and must outlive the view.
 */
#include "den/sections/view/MacDenSidebarView.hpp"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

#include "den/sections/DenSections.hpp"
#include "paper/view/MacSquishPress.hpp"
#include "paper/view/PaperStyle.hpp"

namespace nappaw {

namespace {

constexpr double kSidebarRowInsetX = 12;
constexpr double kSidebarRowInsetY = 9;
constexpr double kSidebarRowRadius = 12;
constexpr double kSidebarRedDot = 7;
constexpr double kSidebarRowGap = 8;
constexpr double kSidebarHeaderInsetX = 10;
constexpr double kSidebarHeaderBelow = 2;
constexpr double kSidebarFirstHeaderAbove = 4;
constexpr double kSidebarLaterHeaderAbove = 12;
// The desktop's red for badges.
const QColor kSidebarSystemRed(255, 59, 48);

QFont sidebarTitleFont() { return paperQFont(paperFont(PaperTextStyle::subheadline, PaperFontWeight::bold)); }

// Equal-width digits keep a count from shifting when one digit replaces another.
QFont sidebarCountFont() {
    PaperFontSpec spec = paperFont(PaperTextStyle::footnote, PaperFontWeight::semibold);
    spec.monospacedDigits = true;
    return paperQFont(spec);
}

QFont sidebarHeaderFont() { return paperQFont(paperFont(PaperTextStyle::footnote, PaperFontWeight::semibold)); }

// Rounded up to a whole number, so the int cast in sizeHint drops nothing: a title 17.3 high plus
// 9 above and below is 35.3, giving 36.
double sidebarRowHeight() {
    return std::ceil(QFontMetricsF(sidebarTitleFont()).height() + 2 * kSidebarRowInsetY);
}

}  // namespace

MacDenSidebarRowButton::MacDenSidebarRowButton(DenSidebarRow row, PaperEnvironment environment, QWidget* parent)
    : QAbstractButton(parent), press_(new MacSquishPress(*this, environment, true)) {
    setFocusPolicy(Qt::StrongFocus);
    setRow(std::move(row));
}

// The title is also the button's text, which sizeHint measures and paintEvent elides, so changing
// row_ alone would leave the old title on screen.
void MacDenSidebarRowButton::setRow(DenSidebarRow row) {
    row_ = std::move(row);
    setText(paperText(row_.title));
    setAccessibleName(paperText(row_.title));
    update();
}

// The 80 beyond the title covers the two side insets (24) and leaves 56 for the dot, the count and
// their gaps. The sidebar's layoutRows sets the geometry without asking for this.
QSize MacDenSidebarRowButton::sizeHint() const {
    return QSize(static_cast<int>(QFontMetricsF(sidebarTitleFont()).horizontalAdvance(text()) + 80),
                 static_cast<int>(sidebarRowHeight()));
}

// In untransformed widget coordinates: the squish is applied by the painter, so this rect stays
// put while the row is pressed.
QRectF MacDenSidebarRowButton::redDotRect() const {
    if (!row_.showsRedDot) return {};
    const QRectF inner = QRectF(rect()).adjusted(kSidebarRowInsetX, kSidebarRowInsetY, -kSidebarRowInsetX,
                                                 -kSidebarRowInsetY);
    return QRectF(inner.right() - kSidebarRedDot, inner.center().y() - kSidebarRedDot / 2, kSidebarRedDot,
                  kSidebarRedDot);
}

// The right-hand parts are placed first and each trims inner, leaving the title what remains. In a
// row 152 wide inner runs from 12 to 140: the dot takes 133 to 140, a count 20 wide takes 105 to
// 125, and the title is elided at 97.
void MacDenSidebarRowButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setTransform(press_->transform(QRectF(rect())));
    const QRectF frame(rect());
    if (row_.selected) {
        QPainterPath shape;
        shape.addRoundedRect(frame, kSidebarRowRadius, kSidebarRowRadius);
        p.fillPath(shape, paperColor(PaperInk::brown));
    }
    const QColor textColour = paperColor(row_.selected ? PaperInk::cream : PaperInk::ink);
    QRectF inner = frame.adjusted(kSidebarRowInsetX, kSidebarRowInsetY, -kSidebarRowInsetX, -kSidebarRowInsetY);
    if (row_.showsRedDot) {
        p.setPen(Qt::NoPen);
        p.setBrush(kSidebarSystemRed);
        p.drawEllipse(redDotRect());
        inner.setRight(inner.right() - kSidebarRedDot - kSidebarRowGap);
    }
    if (row_.count) {
        const QFont countFont = sidebarCountFont();
        const QString count = paperText(*row_.count);
        const double w = QFontMetricsF(countFont).horizontalAdvance(count);
        QColor c = textColour;
        c.setAlphaF(static_cast<float>(row_.countOpacity()));
        p.setFont(countFont);
        p.setPen(c);
        p.drawText(QRectF(inner.right() - w, inner.top(), w, inner.height()), Qt::AlignRight | Qt::AlignVCenter,
                   count);
        inner.setRight(inner.right() - w - kSidebarRowGap);
    }
    const QFont titleFont = sidebarTitleFont();
    p.setFont(titleFont);
    p.setPen(textColour);
    p.drawText(inner, Qt::AlignLeft | Qt::AlignVCenter,
               QFontMetricsF(titleFont).elidedText(text(), Qt::ElideRight, inner.width()));
}

MacDenSidebarView::MacDenSidebarView(DenSections& sections, PaperEnvironment environment, QWidget* parent)
    : QWidget(parent), sections_(sections), environment_(environment) {
    revisionWatch_ = sections_.revision().subscribe([this](std::uint64_t) { rebuild(); });
    rebuild();
}

MacDenSidebarView::~MacDenSidebarView() = default;

void MacDenSidebarView::setCategory(MacDenCategory category) {
    if (category_ == category) return;
    category_ = category;
    rebuild();
}

MacDenSidebarRowButton* MacDenSidebarView::rowButton(MacDenCategory category) const {
    const auto it = rows_.find(category);
    return it == rows_.end() ? nullptr : it->second;
}

// Existing buttons are updated in place, so a row keeps its keyboard focus when its count or
// selection changes. New ones are owned by this widget as their Qt parent; rows_ merely points to
// them.
void MacDenSidebarView::rebuild() {
    shown_ = sections_.sidebarSections(category_);
    for (const DenSidebarSection& section : shown_) {
        for (const DenSidebarRow& row : section.rows) {
            if (auto* button = rowButton(row.category)) {
                if (button->row() != row) button->setRow(row);
                continue;
            }
            auto* button = new MacDenSidebarRowButton(row, environment_, this);
            // Copied for the click handler, since row lives in shown_ and is replaced by the next
            // rebuild.
            const MacDenCategory category = row.category;
            connect(button, &QAbstractButton::clicked, this, [this, category] { pressed(category); });
            rows_[category] = button;
            // A child added once its parent is on screen stays hidden until it is shown
            // explicitly.
            button->show();
        }
    }
    layoutRows();
    update();
}

// Walks y down the list. The first header starts at 12 + 4 = 16; a later one starts 4 + 12 = 16
// below the row before it. Rows sit 4 apart, with the first 2 + 4 = 6 under its header.
void MacDenSidebarView::layoutRows() {
    headerRects_.clear();
    const QFontMetricsF headerMetrics(sidebarHeaderFont());
    const double rowH = sidebarRowHeight();
    const double left = kInsetPt;
    const double w = std::max(0.0, width() - 2 * kInsetPt);
    double y = kInsetPt;
    bool first = true;
    for (const DenSidebarSection& section : shown_) {
        if (!first) y += kSpacingPt;
        y += first ? kSidebarFirstHeaderAbove : kSidebarLaterHeaderAbove;
        const QRectF header(left + kSidebarHeaderInsetX, y, std::max(0.0, w - 2 * kSidebarHeaderInsetX),
                            headerMetrics.height());
        headerRects_.push_back(header);
        y = header.bottom() + kSidebarHeaderBelow;
        for (const DenSidebarRow& row : section.rows) {
            y += kSpacingPt;
            if (auto* button = rowButton(row.category))
                button->setGeometry(QRectF(left, y, w, rowH).toAlignedRect());
            y += rowH;
        }
        first = false;
    }
    contentHeight_ = y + kInsetPt;
    // The height comes from fonts and row counts, not from the width, so running this from
    // resizeEvent does not change the hint in a loop.
    updateGeometry();
}

void MacDenSidebarView::pressed(MacDenCategory category) {
    const DenSidebar::Press outcome = DenSidebar::press(category, category_);
    if (outcome.newCategory) {
        if (onSelectCategory) onSelectCategory(*outcome.newCategory);
        // Moves the selection even when no handler is set. If the handler has already set this
        // category, the call returns at once.
        setCategory(*outcome.newCategory);
    }
    if (outcome.closesLilyPanel && onCloseLilyPanel) onCloseLilyPanel();
}

QSize MacDenSidebarView::sizeHint() const {
    return QSize(176, static_cast<int>(std::ceil(contentHeight_)));
}

void MacDenSidebarView::resizeEvent(QResizeEvent*) { layoutRows(); }

void MacDenSidebarView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), paperColor(PaperInk::cream));
    p.setFont(sidebarHeaderFont());
    p.setPen(paperColor(PaperInk::inkSoft));
    for (std::size_t i = 0; i < headerRects_.size() && i < shown_.size(); ++i)
        p.drawText(headerRects_[i], Qt::AlignLeft | Qt::AlignVCenter, paperText(shown_[i].header));
}

}  // namespace nappaw
