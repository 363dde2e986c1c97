/*
 * Draws the price pill, turns pointer events into hover growth, squash and taps, and shows the tip
 * window beneath it. items() makes one ordered list with sizes, and measuring, glyph lookup and
 * painting walk that same list, so they agree on places. Pointer events go to the shared
 * FishPriceTip; its published flag comes back through showTipChanged(), which creates or drops the
 * window. The window reports its own hover and hiding to the same FishPriceTip. Two springs hold
 * growth and squash, and animate() repaints while either moves.
 */
#include "fish/view/FishPriceView.hpp"

#include <QEnterEvent>
#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

#include "fish/view/FishGlyph.hpp"
#include "fish/view/FishHowToEarnCard.hpp"
#include "paper/view/PaperStyle.hpp"
#include "paper/view/PaperSymbolPainter.hpp"

namespace nappaw {

namespace {

constexpr double kBadgeHorizontalPaddingPt = 6;
constexpr double kBadgeVerticalPaddingPt = 2;
constexpr double kInfoMarkOpacity = 0.68;
// Room around a pressable pill so its hover growth is not cut at the widget's edge.
constexpr double kButtonMarginPt = 2;
constexpr double kFrameSeconds = 1.0 / 60;
// A custom text shrinks to this share of its size to fit before it is cut.
constexpr double kCustomTextMinScale = 0.85;

QFont badgeFont() {
    PaperFontSpec spec = paperFont(PaperTextStyle::caption2, PaperFontWeight::heavy);
    spec.monospacedDigits = true;
    return paperQFont(spec);
}

QFont infoFont() { return paperQFont(paperFont(PaperTextStyle::caption, PaperFontWeight::semibold)); }

// Side of the square a symbol gets beside text of this font: 0.9 of the line height, rounded up. A
// height of 15 gives 13.5, so 14.
double symbolSide(const QFont& font) { return std::ceil(QFontMetricsF(font).height() * 0.9); }

}  // namespace

// A top-level window without a parent, so the pill's own widget cannot clip it. The card is a
// child of the window and is deleted with it; the top margin keeps the arrow's strip free above
// the card.
FishPriceTipWindow::FishPriceTipWindow(FishPriceTip& tip, PaperEnvironment environment)
    : QWidget(nullptr, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus),
      tip_(tip),
      card_(new FishHowToEarnCard(FishFactDevice::mac, environment.bundle, this)) {
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_TranslucentBackground);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, static_cast<int>(kArrowHeightPt), 0, 0);
    layout->addWidget(card_);
    setAccessibleName(card_->accessibleName());
}

void FishPriceTipWindow::enterEvent(QEnterEvent* event) {
    tip_.tipHover(true);
    QWidget::enterEvent(event);
}

void FishPriceTipWindow::leaveEvent(QEvent* event) {
    tip_.tipHover(false);
    QWidget::leaveEvent(event);
}

void FishPriceTipWindow::paintEvent(QPaintEvent*) {
    // The arrow in the card's paper, overlapping the card's top by a point so no seam shows.
    const double half = kArrowWidthPt / 2;
    // Keeps the whole arrow inside the window: at a width of 200 its point stays between 8 and
    // 192. The inner max keeps the upper bound from falling below the lower one in a very narrow
    // window, which std::clamp does not allow.
    const double x = std::clamp(arrowX_, half, std::max(half, width() - half));
    QPainterPath arrow;
    arrow.moveTo(x, 0);
    arrow.lineTo(x + half, kArrowHeightPt + 1);
    arrow.lineTo(x - half, kArrowHeightPt + 1);
    arrow.closeSubpath();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillPath(arrow, paperColor(PaperInk::cream));
}

void FishPriceTipWindow::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    // Hidden by the window system rather than by the pill: the tip is shut.
    if (!placing_ && tip_.showTip().value()) tip_.dismissed();
}

// tip_ reads its options from value_, because the parameter has been moved from by then; this
// relies on value_ being declared before tip_. hover_ holds a scale and rests at 1, while press_
// holds a fraction and rests at 0.
FishPriceView::FishPriceView(FishPrice value, PaperEnvironment environment, QWidget* parent)
    : QWidget(parent),
      value_(std::move(value)),
      environment_(environment),
      tip_(environment.runLoop, value_.hoverTipEnabled, value_.interactiveTip),
      hover_(PaperInk::squishSpring, 1),
      press_(PaperInk::squishSpring, 0) {
    setAttribute(Qt::WA_Hover);
    setFocusPolicy(Qt::NoFocus);
    applySizePolicy();
    setAccessibleName(paperText(value_.accessibilityLabel()));
    tipShown_ = tip_.showTip().subscribe([this](bool show) { showTipChanged(show); });
}

// The subscription goes first so that no tip change reaches a view being torn down, and the frame
// timer is stopped because its callback holds this. tipWindow_ is declared last, so it is
// destroyed before the tip_ it refers to.
FishPriceView::~FishPriceView() {
    tipShown_.reset();
    frames_.cancel();
}

void FishPriceView::setValue(FishPrice value) {
    value_ = std::move(value);
    tip_.setOptions(value_.hoverTipEnabled, value_.interactiveTip);
    // A pill that stops being a button drops its growth and squash at once, without easing back.
    if (!value_.isButton()) {
        hover_.snap(1);
        press_.snap(0);
    }
    setAccessibleName(paperText(value_.accessibilityLabel()));
    applySizePolicy();
    updateGeometry();
    update();
}

void FishPriceView::applySizePolicy() {
    // Only a custom text gives way; a plain pill keeps its natural width.
    setSizePolicy(value_.customText ? QSizePolicy::Maximum : QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QFont FishPriceView::textFont() const {
    PaperFontSpec spec = metrics().textFont;
    spec.monospacedDigits = true;
    return paperQFont(spec);
}

// Lists the pill's parts from left to right with their sizes. The glyph is present in every list,
// so the list is never empty; the other parts depend on the value. A new part added here also
// needs a case in paintEvent().
std::vector<FishPriceView::Item> FishPriceView::items(double numberScale) const {
    const FishPriceMetrics m = metrics();
    std::vector<Item> out;
    const QFont text = textFont();
    const QFontMetricsF tm(text);
    const auto addText = [&](const std::string& s) {
        const QString q = paperText(s);
        out.push_back({ItemKind::text, q, tm.horizontalAdvance(q), tm.height()});
    };
    if (value_.showLock) {
        const double side = symbolSide(paperQFont(m.lockFont));
        out.push_back({ItemKind::lock, {}, side, side});
    }
    if (FishPrice::shows(value_.prefix)) addText(*value_.prefix);
    out.push_back({ItemKind::glyph, {}, m.glyphWidth, m.glyphHeight});
    if (const auto number = value_.numberText()) {
        addText(*number);
        // Only the number's place shrinks; prefix, suffix and badge keep their measured size. The
        // text itself stays in the unscaled font, and paintEvent() applies the scale when drawing.
        out.back().width *= numberScale;
        out.back().height *= numberScale;
    }
    if (FishPrice::shows(value_.suffix)) addText(*value_.suffix);
    if (FishPrice::shows(value_.trailingBadge)) {
        const QString q = paperText(*value_.trailingBadge);
        const QFontMetricsF bm(badgeFont());
        out.push_back({ItemKind::badge, q, bm.horizontalAdvance(q) + 2 * kBadgeHorizontalPaddingPt,
                       bm.height() + 2 * kBadgeVerticalPaddingPt});
    }
    if (value_.showInfoDot) {
        const double side = symbolSide(infoFont());
        out.push_back({ItemKind::infoMark, {}, side, side});
    }
    return out;
}

QSizeF FishPriceView::contentSize() const {
    const QSizeF natural = contentSize(numberTextScale());
    // Past the smallest scale the custom text is cut to what the pill is given.
    if (!value_.customText) return natural;
    // The outer max keeps the width from going negative while the widget is narrower than its two
    // margins.
    return {std::min(natural.width(), std::max(0.0, width() - 2 * margin())), natural.height()};
}

// Spacing goes between neighbours, not before the first part. At regular size a glyph of 14 and a
// number 8 wide give 14 + 5 + 8 = 27, and with 10 of padding on each side the capsule is 47 wide.
// The tallest part sets the height.
QSizeF FishPriceView::contentSize(double numberScale) const {
    const FishPriceMetrics m = metrics();
    double w = 0;
    double h = 0;
    const auto all = items(numberScale);
    for (std::size_t i = 0; i < all.size(); ++i) {
        w += all[i].width + (i > 0 ? m.spacing : 0);
        h = std::max(h, all[i].height);
    }
    return {w + 2 * m.horizontalPadding, h + 2 * m.verticalPadding};
}

double FishPriceView::margin() const { return value_.isButton() ? kButtonMarginPt : 0; }

// Rounds up after adding the margins, so a fraction of a point is not cut off: a button's capsule
// 46.3 wide needs 50.3 and asks for 51.
QSize FishPriceView::sizeFor(double numberScale) const {
    const QSizeF c = contentSize(numberScale);
    return QSize(static_cast<int>(std::ceil(c.width() + 2 * margin())),
                 static_cast<int>(std::ceil(c.height() + 2 * margin())));
}

QSize FishPriceView::sizeHint() const {
    // The height is the natural one at any scale, so the pill keeps its line when it shrinks.
    return sizeFor(1);
}

QSize FishPriceView::minimumSizeHint() const {
    if (!value_.customText) return sizeHint();
    return {sizeFor(kCustomTextMinScale).width(), sizeHint().height()};
}

// Takes the whole overflow out of the custom text. With a text 60 wide and a pill 6 too narrow the
// scale is 54 / 60 = 0.9; 15 too narrow would give 0.75, which is held at 0.85. It must ask
// contentSize(1), because contentSize() without an argument calls this method and would recurse
// without end.
double FishPriceView::numberTextScale() const {
    if (!value_.customText) return 1;
    const double natural = contentSize(1).width() + 2 * margin();
    const double over = natural - width();
    if (over <= 0) return 1;
    const double text = QFontMetricsF(textFont()).horizontalAdvance(paperText(*value_.customText));
    if (text <= 0) return 1;
    return std::clamp((text - over) / text, kCustomTextMinScale, 1.0);
}

// The capsule is centred, since a layout may give the widget more room than its content needs.
QRectF FishPriceView::capsuleRect() const {
    const QSizeF c = contentSize();
    return QRectF((width() - c.width()) / 2, (height() - c.height()) / 2, c.width(), c.height());
}

// Steps through the parts with the same start and spacing as paintEvent(); the two must change
// together or the reported frame drifts from the drawn glyph.
QRectF FishPriceView::glyphRect() const {
    const FishPriceMetrics m = metrics();
    const QRectF capsule = capsuleRect();
    double x = capsule.left() + m.horizontalPadding;
    for (const auto& item : items()) {
        if (item.kind == ItemKind::glyph) {
            return QRectF(x, capsule.center().y() - item.height / 2, item.width, item.height);
        }
        x += item.width + m.spacing;
    }
    return {};
}

// A custom text that is present but empty still adds an empty entry here, as numberText() returns
// it and items() does not filter it.
QStringList FishPriceView::shownTexts() const {
    QStringList out;
    for (const auto& item : items()) {
        if (item.kind == ItemKind::text || item.kind == ItemKind::badge) out << item.text;
    }
    return out;
}

double FishPriceView::hoverScale() const { return hover_.value(environment_.now()); }

double FishPriceView::pressedScaleX() const {
    return 1 + (kFishPricePressedScaleX - 1) * press_.value(environment_.now());
}

double FishPriceView::pressedScaleY() const {
    return 1 + (kFishPricePressedScaleY - 1) * press_.value(environment_.now());
}

void FishPriceView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const FishPriceMetrics m = metrics();
    const QRectF capsule = capsuleRect();

    // Hover growth about the centre, then the squash about the bottom centre.
    const double grow = hoverScale();
    // Qt applies these calls to a point last to first: the pivot is moved to the origin, the scale
    // is applied, and the pivot is moved back. That is what keeps the centre, and below it the
    // middle of the bottom edge, in place.
    QTransform t;
    t.translate(capsule.center().x(), capsule.center().y());
    t.scale(grow, grow);
    t.translate(-capsule.center().x(), -capsule.center().y());
    QTransform squash;
    squash.translate(capsule.center().x(), capsule.bottom());
    squash.scale(pressedScaleX(), pressedScaleY());
    squash.translate(-capsule.center().x(), -capsule.bottom());
    // In a Qt transform product the left factor acts first, so the squashed shape is then grown as
    // a whole.
    p.setTransform(squash * t);

    QPainterPath pill;
    pill.addRoundedRect(capsule, capsule.height() / 2, capsule.height() / 2);
    p.fillPath(pill, paperColor(PaperInk::orange));

    const QColor ink = paperColor(PaperInk::ink);
    double x = capsule.left() + m.horizontalPadding;
    const double cy = capsule.center().y();
    for (const auto& item : items()) {
        const QRectF box(x, cy - item.height / 2, item.width, item.height);
        switch (item.kind) {
            case ItemKind::lock: drawPaperSymbol(p, "lock.fill", box, ink, environment_.bundle); break;
            case ItemKind::text: {
                p.setFont(textFont());
                p.setPen(ink);
                const bool custom = value_.customText && item.text == paperText(*value_.customText);
                if (!custom) {
                    p.drawText(box, Qt::AlignCenter | Qt::TextSingleLine, item.text);
                    break;
                }
                // The custom text at its fitted scale, cut with an ellipsis where even 85 %
                // does not fit inside the capsule.
                const double scale = numberTextScale();
                const double room = std::min(box.width(), capsule.right() - m.horizontalPadding - box.left());
                p.save();
                p.translate(box.left(), box.center().y());
                p.scale(scale, scale);
                // Drawing happens in scaled coordinates, so the room is divided by the scale: 51
                // points at 0.85 are 60 in the font's own measure. Eliding against the undivided
                // room would cut a text that fits.
                const double unscaled = std::max(0.0, room / scale);
                const QString shown = QFontMetricsF(p.font()).elidedText(item.text, Qt::ElideRight, unscaled);
                p.drawText(QRectF(0, -box.height() / scale / 2, unscaled, box.height() / scale),
                           Qt::AlignCenter | Qt::TextSingleLine, shown);
                p.restore();
                break;
            }
            case ItemKind::glyph:
                // Rotation and scale turn about the box's centre and are not part of the size in
                // items(), so changing them does not move the texts beside the glyph.
                FishGlyph{m.glyphWidth, m.glyphHeight, ink}.paint(p, box.center(), value_.iconRotationDegrees,
                                                                   value_.iconScale);
                break;
            case ItemKind::badge: {
                QPainterPath badge;
                badge.addRoundedRect(box, box.height() / 2, box.height() / 2);
                p.fillPath(badge, paperColor(PaperInk::brown));
                p.setFont(badgeFont());
                p.setPen(paperColor(PaperInk::cream));
                p.drawText(box, Qt::AlignCenter | Qt::TextSingleLine, item.text);
                break;
            }
            case ItemKind::infoMark:
                drawPaperSymbol(p, "questionmark.circle.fill", box, paperColor(PaperInk::ink.withOpacity(kInfoMarkOpacity)),
                                environment_.bundle, false);
                break;
        }
        x += item.width + m.spacing;
    }
}

void FishPriceView::enterEvent(QEnterEvent* event) {
    // The growth follows the hover state the tip keeps (which ignores the pointer when the
    // hover tip is off).
    tip_.pillHover(true);
    // Read after pillHover(), which updates the flag; asking earlier would give the state before
    // the pointer came in.
    setHoverTarget(tip_.isHoveringPill());
    QWidget::enterEvent(event);
}

void FishPriceView::leaveEvent(QEvent* event) {
    tip_.pillHover(false);
    setHoverTarget(tip_.isHoveringPill());
    QWidget::leaveEvent(event);
}

// Accepting the press makes this widget receive the matching release. On a plain pill, or with
// another button, the base class gets the event and lets it pass on to the parent.
void FishPriceView::mousePressEvent(QMouseEvent* event) {
    if (!value_.isButton() || event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    setPressed(true);
    event->accept();
}

void FishPriceView::mouseReleaseEvent(QMouseEvent* event) {
    if (!value_.isButton() || event->button() != Qt::LeftButton || !pressed_) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    setPressed(false);
    event->accept();
    // Letting go outside the pill cancels the tap, though the squash has already been released.
    if (!rect().contains(event->position().toPoint())) return;
    // Copies: the action may replace the value.
    const auto onTap = value_.onTap;
    const bool interactive = value_.interactiveTip;
    if (onTap) onTap();
    if (interactive) tip_.toggle();
}

// A hidden pill may miss its leave and release events, so everything they would undo is reset
// here. Otherwise it could come back grown or squashed. disappeared() also shuts the tip, which
// takes its window down through showTipChanged().
void FishPriceView::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    pressed_ = false;
    hover_.snap(1);
    press_.snap(0);
    frames_.cancel();
    tip_.disappeared();
}

// A plain pill and reduced motion both aim at 1. Without a run loop there are no frames to play
// the spring, so the value jumps to its target.
void FishPriceView::setHoverTarget(bool hovering) {
    const double target = hovering && value_.isButton() && !environment_.reducesMotion() ? kFishPriceHoverScale : 1;
    if (environment_.reducesMotion() || environment_.runLoop == nullptr) {
        hover_.snap(target);
    } else {
        hover_.setTarget(target, environment_.now());
    }
    animate();
}

void FishPriceView::setPressed(bool pressed) {
    pressed_ = pressed;
    const double target = pressed && !environment_.reducesMotion() ? 1 : 0;
    if (environment_.reducesMotion() || environment_.runLoop == nullptr) {
        press_.snap(target);
    } else {
        press_.setTarget(target, environment_.now());
    }
    animate();
}

// Call this after the targets are set, because it asks the springs whether they move. Both springs
// share one repeating timer: the active() check stops a second one from starting when a press
// comes during hover growth, and the timer cancels itself once both are at rest.
void FishPriceView::animate() {
    update();
    const double now = environment_.now();
    if (environment_.runLoop == nullptr || (!hover_.isMoving(now) && !press_.isMoving(now))) {
        frames_.cancel();
        return;
    }
    if (frames_.active()) return;
    frames_ = environment_.runLoop->scheduleRepeating(kFrameSeconds, [this] {
        update();
        const double t = environment_.now();
        if (!hover_.isMoving(t) && !press_.isMoving(t)) frames_.cancel();
    });
}

void FishPriceView::showTipChanged(bool show) {
    if (!show) {
        if (tipWindow_) {
            // May run inside the window's own hide event: it goes after this turn.
            FishPriceTipWindow* window = tipWindow_.release();
            // Marks the hide as the view's own, so the window's hideEvent() does not report it
            // back as a dismissal. Releasing the pointer first makes tipWindow() null at once,
            // while the object lives until the event loop deletes it.
            window->placing_ = true;
            window->hide();
            window->deleteLater();
        }
        return;
    }
    if (!tipWindow_) tipWindow_ = std::make_unique<FishPriceTipWindow>(tip_, environment_);
    // The size must be settled before placing, as the position is worked out from the window's
    // width.
    tipWindow_->adjustSize();
    // Below the pill, centred on it, kept on the pill's screen; the arrow's point on the
    // middle of the pill's bottom edge.
    const QPoint bottom = mapToGlobal(QPoint(width() / 2, height()));
    QPoint at(bottom.x() - tipWindow_->width() / 2, bottom.y());
    if (const QScreen* s = screen()) {
        const QRect area = s->availableGeometry();
        // With a screen area from 0 to 1439, a window 300 wide and the pill's middle at 1400, the
        // left edge would be 1250 and is pulled back to 1139. The arrow then sits at 1400 - 1139 =
        // 261 in the window, still over the pill. The inner max keeps the bounds in order on a
        // screen narrower than the window.
        at.setX(std::clamp(at.x(), area.left(), std::max(area.left(), area.right() - tipWindow_->width())));
    }
    tipWindow_->arrowX_ = bottom.x() - at.x();
    tipWindow_->move(at);
    tipWindow_->show();
    tipWindow_->update();
}

}  // namespace nappaw
