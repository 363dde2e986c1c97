/*
 * Draws the fish balance as a pill-shaped button and opens a how-to-earn card beneath it. One
 * DenFishCapsule model holds the hover, press and card state for both widgets: they report pointer
 * events to it, and its revision makes syncPopup show or hide the card window. While the popup is
 * open it receives the mouse in place of the capsule, so it works out for itself whether the
 * pointer is over the capsule, the card or neither. Frame ticks just repaint, with sizes and
 * angles sampled from the model at paint time.
 */
#include "den/sections/view/MacFishCapsuleView.hpp"

#include <QEnterEvent>
#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

#include "den/sections/DenSections.hpp"
#include "fish/view/FishGlyph.hpp"
#include "fish/view/FishHowToEarnCard.hpp"
#include "paper/view/MacSquishPress.hpp"
#include "paper/view/PaperStyle.hpp"

namespace nappaw {

namespace {

QFont fishCapsuleTextFont(double scale = 1) {
    PaperFontSpec spec = paperFont(PaperTextStyle::footnote, PaperFontWeight::bold);
    spec.monospacedDigits = true;
    return paperQFont(spec, scale);
}

QFont fishCapsuleMarkFont() { return paperQFont(paperFont(PaperTextStyle::caption, PaperFontWeight::semibold)); }

// The question mark's disc is as wide as its font is high, rounded up, so the glyph fits inside.
double fishCapsuleMarkSide() { return std::ceil(QFontMetricsF(fishCapsuleMarkFont()).height()); }

}  // namespace

// Has no Qt parent, so the capsule's popup_ pointer owns it. The capsule and model are held by
// reference and must outlive it.
MacFishHowToEarnPopup::MacFishHowToEarnPopup(MacFishCapsuleView& capsule, DenFishCapsule& model,
                                             const ResourceFolder* bundle)
    : QWidget(nullptr, Qt::Popup | Qt::FramelessWindowHint),
      capsule_(capsule),
      model_(model),
      card_(new FishHowToEarnCard(FishFactDevice::mac, bundle, this)) {
    setAttribute(Qt::WA_ShowWithoutActivating);
    setMouseTracking(true);
    card_->setMouseTracking(true);
    // Lets moves over the card fall through to the popup, whose handlers do the hover tracking.
    card_->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(card_);
    setAccessibleName(card_->lines().value(0));
}

// Turns a pointer position into hover changes for the model, reporting entry to the card once per
// crossing instead of on each move.
void MacFishHowToEarnPopup::pointerAt(QPoint globalPos) {
    const bool overCapsule = capsule_.containsGlobal(globalPos);
    const bool overCard = rect().contains(mapFromGlobal(globalPos));
    if (overCard != insideCard_) {
        insideCard_ = overCard;
        if (overCard) model_.cardHover(true);
    }
    if (overCapsule != model_.isHovering()) model_.capsuleHover(overCapsule);
    // Runs after the capsule's hover is updated, since that call may already have left a close
    // pending. The pending check keeps further moves outside from asking again.
    if (!overCard && !overCapsule && !model_.hasPendingClose() && model_.showsCard()) model_.cardHover(false);
}

void MacFishHowToEarnPopup::mouseMoveEvent(QMouseEvent* event) { pointerAt(event->globalPosition().toPoint()); }

void MacFishHowToEarnPopup::enterEvent(QEnterEvent* event) {
    insideCard_ = true;
    model_.cardHover(true);
    QWidget::enterEvent(event);
}

void MacFishHowToEarnPopup::leaveEvent(QEvent* event) {
    insideCard_ = false;
    model_.cardHover(false);
    QWidget::leaveEvent(event);
}

void MacFishHowToEarnPopup::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    insideCard_ = false;
    // Closed by the window system (Escape, another window taking the pointer): the card is shut.
    if (model_.showsCard()) model_.dismissCard();
}

// The QWidget handler is deliberately not called: by default it closes a popup on an outside
// press, which would bypass the model.
void MacFishHowToEarnPopup::mousePressEvent(QMouseEvent* event) {
    // A popup takes every press while it is open: one on the capsule is the capsule's press,
    // one elsewhere closes the card; a press inside the card leaves it open.
    const QPoint global = event->globalPosition().toPoint();
    if (rect().contains(event->position().toPoint())) return;
    if (capsule_.containsGlobal(global)) {
        model_.press();
        return;
    }
    model_.dismissCard();
}

MacFishCapsuleView::MacFishCapsuleView(DenSections& sections, PaperEnvironment environment,
                                       std::function<void()> playBallFlick, QWidget* parent)
    : QAbstractButton(parent),
      sections_(sections),
      environment_(environment),
      model_(DenFishCapsule::Services{sections.loop(), environment.reduceMotion, std::move(playBallFlick)}),
      press_(new MacSquishPress(*this, environment, false)) {
    setAttribute(Qt::WA_Hover);
    setFocusPolicy(Qt::StrongFocus);
    popup_ = std::make_unique<MacFishHowToEarnPopup>(*this, model_, environment.bundle);
    // Covers keyboard activation as well as mouse clicks; with the popup open, a mouse press on
    // the capsule arrives through the popup's mousePressEvent instead.
    connect(this, &QAbstractButton::clicked, this, [this] { model_.press(); });
    // A new balance can change the text's width, so the layout is asked to measure again as well
    // as the view to repaint.
    revisionWatch_ = sections_.revision().subscribe([this](std::uint64_t) {
        setAccessibleName(balanceText());
        updateGeometry();
        update();
    });
    modelWatch_ = model_.revision().subscribe([this](std::uint64_t) {
        syncPopup();
        update();
    });
    frameWatch_ = model_.frame().subscribe([this](std::uint64_t) { update(); });
    setAccessibleName(balanceText());
}

MacFishCapsuleView::~MacFishCapsuleView() {
    // Dropped first so that a change published by disappear() cannot call syncPopup during
    // teardown.
    modelWatch_.reset();
    model_.disappear();
}

QString MacFishCapsuleView::balanceText() const {
    return paperText(DenFishCapsule::balanceText(sections_.fishWallet()));
}

bool MacFishCapsuleView::containsGlobal(QPoint globalPos) const {
    return isVisible() && rect().contains(mapFromGlobal(globalPos));
}

// Natural size times the hover scale, so the grown pill still fits in the widget. paintEvent
// divides by the same scale to get the natural size back; the two must change together.
QSize MacFishCapsuleView::sizeHint() const {
    const QFontMetricsF metrics(fishCapsuleTextFont());
    const double w = kInsetXPt * 2 + kGlyphWidthPt + kSpacingPt + std::ceil(metrics.horizontalAdvance(balanceText())) +
                     kSpacingPt + fishCapsuleMarkSide();
    const double h = kInsetYPt * 2 + std::max({metrics.height(), kGlyphHeightPt, fishCapsuleMarkSide()});
    return QSize(static_cast<int>(std::ceil(w * DenFishCapsule::kHoverScale)),
                 static_cast<int>(std::ceil(h * DenFishCapsule::kHoverScale)));
}

void MacFishCapsuleView::paintEvent(QPaintEvent*) {
    // Read once, so the pill's growth and the icon's turn and scale all show the same instant.
    const double now = environment_.now();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF frame(rect());
    // Grown about its centre under the pointer, squashed about its bottom while pressed.
    const double grow = model_.capsuleScaleAt(now);
    QTransform t;
    t.translate(frame.center().x(), frame.center().y());
    t.scale(grow, grow);
    t.translate(-frame.center().x(), -frame.center().y());
    // Qt applies the left factor first: the growth about the centre, then the press squash.
    p.setTransform(t * press_->transform(frame));
    // Drawn at its natural size inside the frame, which leaves room for the hover growth.
    const QSizeF natural(frame.width() / DenFishCapsule::kHoverScale, frame.height() / DenFishCapsule::kHoverScale);
    const QRectF capsule(frame.center().x() - natural.width() / 2, frame.center().y() - natural.height() / 2,
                         natural.width(), natural.height());
    QPainterPath shape;
    shape.addRoundedRect(capsule, capsule.height() / 2, capsule.height() / 2);
    p.fillPath(shape, paperColor(PaperInk::orange));

    const QRectF inner = capsule.adjusted(kInsetXPt, kInsetYPt, -kInsetXPt, -kInsetYPt);
    const QColor ink = paperColor(PaperInk::ink);
    FishGlyph{kGlyphWidthPt, kGlyphHeightPt, ink}.paint(p, QPointF(inner.left() + kGlyphWidthPt / 2, inner.center().y()),
                                                        model_.iconDegreesAt(now), model_.iconScaleAt(now));

    const double markSide = fishCapsuleMarkSide();
    const QRectF mark(inner.right() - markSide, inner.center().y() - markSide / 2, markSide, markSide);
    QColor markColour = ink;
    markColour.setAlphaF(model_.isHovering() ? 0.95f : 0.65f);
    p.setPen(Qt::NoPen);
    p.setBrush(markColour);
    p.drawEllipse(mark);
    p.setPen(paperColor(PaperInk::orange));
    p.setFont(fishCapsuleMarkFont());
    p.drawText(mark, Qt::AlignCenter, QStringLiteral("?"));

    // The text gets the space between glyph and mark, clamped at zero for a narrow widget, and is
    // fitted to it with kTextMinScale as the smallest scale.
    const QRectF textBox(inner.left() + kGlyphWidthPt + kSpacingPt, inner.top(),
                         std::max(0.0, mark.left() - kSpacingPt - (inner.left() + kGlyphWidthPt + kSpacingPt)),
                         inner.height());
    const PaperFittedText fitted = paperFitText(balanceText(), fishCapsuleTextFont(), textBox.width(), 1, kTextMinScale);
    paperDrawFittedText(p, fitted, textBox, Qt::AlignLeft, ink);
}

void MacFishCapsuleView::enterEvent(QEnterEvent* event) {
    QAbstractButton::enterEvent(event);
    // The popup's pointerAt may have reported this hover already, so the model is told just on a
    // change.
    if (!model_.isHovering()) model_.capsuleHover(true);
}

void MacFishCapsuleView::leaveEvent(QEvent* event) {
    QAbstractButton::leaveEvent(event);
    if (model_.isHovering()) model_.capsuleHover(false);
}

void MacFishCapsuleView::hideEvent(QHideEvent* event) {
    QAbstractButton::hideEvent(event);
    model_.disappear();
}

// Brings the popup window in line with the model; a hidden capsule gets no card.
void MacFishCapsuleView::syncPopup() {
    const bool wanted = model_.showsCard() && isVisible();
    if (wanted == popupOpen_) return;
    // Set before show or hide, because hiding runs the popup's hideEvent at once and that can lead
    // back here; the re-entry then finds nothing to do.
    popupOpen_ = wanted;
    if (wanted) {
        // Sized before placing, since the centring reads its width. Under a capsule 100 wide and
        // 30 high, a card 240 wide starts 70 left of the capsule's left edge and 34 below its top.
        popup_->adjustSize();
        // Under the capsule, centred on it.
        const QPoint below = mapToGlobal(QPoint(width() / 2, height()));
        popup_->move(below.x() - popup_->width() / 2, below.y() + 4);
        popup_->show();
    } else {
        popup_->hide();
    }
}

}  // namespace nappaw
