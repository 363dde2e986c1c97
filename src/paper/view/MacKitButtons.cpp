/*
 * Draws three kinds of clickable control: a filled pill, an underlined text link and a round
 * symbol disc. Each forwards its click to the action it was given, and each takes its press
 * movement from a MacSquishPress whose transform is applied before anything is painted. The two
 * with a title fit their text to the width on offer and answer heightForWidth from that fit, so
 * measuring and painting must use the same metrics. Titles double as spoken names, and the two
 * have to change together.
 */
#include "paper/view/MacKitButtons.hpp"

#include <algorithm>
#include <cmath>

#include <QEvent>
#include <QPainter>
#include <QPainterPath>

#include "paper/MacType.hpp"
#include "paper/PaperMetrics.hpp"
#include "paper/view/MacSquishPress.hpp"
#include "paper/view/PaperSymbolPainter.hpp"

namespace nappaw {

namespace {

// The widest a title asks for on one line before it wraps (keeps size hints sane for long text).
constexpr double kKitButtonsMaxNaturalWidth = 420;

// An empty action is not connected, as calling an empty std::function throws. The button is also
// the context object, so the connection ends with it.
void kitButtonsConnect(QAbstractButton& button, std::function<void()> action) {
    if (action) QObject::connect(&button, &QAbstractButton::clicked, &button, [action = std::move(action)] { action(); });
}

// The small deduction absorbs rounding noise in sums of doubles: 48.0000000001 gives 48, not 49,
// while 48.2 still gives 49.
int kitButtonsCeil(double value) { return static_cast<int>(std::ceil(value - 1e-9)); }

}  // namespace

// MARK: ink button

MacInkButton::MacInkButton(std::string title, std::optional<std::string> systemImage, std::function<void()> action,
                           PaperEnvironment environment, QWidget* parent)
    : QAbstractButton(parent),
      systemImage_(std::move(systemImage)),
      environment_(environment),
      press_(new MacSquishPress(*this, environment, true)) {
    kitButtonsConnect(*this, std::move(action));
    setAccessibleName(paperText(title));
    setText(paperText(title));
    // Fills the width it is offered; as tall as its title needs (at least 48).
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    paperFollowEnabledCursor(*this);
}

// Covers the spoken name too, since the one set in the constructor is a fixed copy that does not
// follow setText.
void MacInkButton::setTitle(const std::string& title) {
    setAccessibleName(paperText(title));
    setText(paperText(title));
    updateGeometry();
    update();
}

void MacInkButton::setSystemImage(std::optional<std::string> systemImage) {
    systemImage_ = std::move(systemImage);
    updateGeometry();
    update();
}

// 0 without a symbol, so minimumSizeHint can add it unconditionally.
double MacInkButton::symbolSide() const { return systemImage_ ? MacType::label.pixelSize * 1.15 : 0; }

// Padding 20, spacing 8 and a symbol of 20 would leave 132 of a width of 200. The floor of 1 keeps
// a very narrow button from asking for a fit at zero or negative width.
double MacInkButton::textWidthFor(double width) const {
    const double symbol = systemImage_ ? symbolSide() + PaperInkButtonMetrics::kSpacing : 0;
    return std::max(1.0, width - 2 * PaperInkButtonMetrics::kPaddingH - symbol);
}

PaperFittedText MacInkButton::fit(double width) const {
    return paperFitText(text(), paperQFont(MacType::label), textWidthFor(width),
                        PaperInkButtonMetrics::kMaxLines, PaperInkButtonMetrics::kMinTextScale);
}

// Symbol and title are centred as one group. At 200 wide, with symbol and gap taking 28 and the
// title 72, the group starts at 50 and the title at 78.
QRectF MacInkButton::titleRect() const {
    const PaperFittedText text = fittedTitle();
    const double symbol = systemImage_ ? symbolSide() + PaperInkButtonMetrics::kSpacing : 0;
    const double contentWidth = symbol + text.width;
    const double left = (width() - contentWidth) / 2 + symbol;
    return {left, (height() - text.height()) / 2, text.width, text.height()};
}

QRectF MacInkButton::symbolRect() const {
    if (!systemImage_) return {};
    const QRectF title = titleRect();
    const double side = symbolSide();
    return {title.left() - PaperInkButtonMetrics::kSpacing - side, (height() - side) / 2, side, side};
}

// A narrower button can need more lines for its title, so the height follows from the same fit;
// short titles get the minimum height.
int MacInkButton::heightForWidth(int width) const {
    const PaperFittedText text = fit(width);
    return kitButtonsCeil(std::max(PaperInkButtonMetrics::kMinHeight, text.height() + 2 * PaperInkButtonMetrics::kPaddingV));
}

QSize MacInkButton::sizeHint() const {
    const PaperFittedText oneLine = paperFitText(text(), paperQFont(MacType::label), kKitButtonsMaxNaturalWidth);
    const double symbol = systemImage_ ? symbolSide() + PaperInkButtonMetrics::kSpacing : 0;
    const int w = kitButtonsCeil(oneLine.width + symbol + 2 * PaperInkButtonMetrics::kPaddingH);
    // The height is asked for at the rounded width being returned, so both halves of the hint
    // belong together.
    return {w, heightForWidth(w)};
}

QSize MacInkButton::minimumSizeHint() const {
    return {kitButtonsCeil(2 * PaperInkButtonMetrics::kPaddingH + symbolSide() + 24),
            kitButtonsCeil(PaperInkButtonMetrics::kMinHeight)};
}

void MacInkButton::changeEvent(QEvent* event) {
    QAbstractButton::changeEvent(event);
    // Qt also sends this when a parent is enabled or disabled, which no setter here would notice.
    if (event->type() == QEvent::EnabledChange) paperFollowEnabledCursor(*this);
}

void MacInkButton::paintEvent(QPaintEvent*) {
    PaperControlPainter layer(*this);
    QPainter& painter = layer.painter();
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF frame = rect();
    // Set ahead of all drawing so that pill, symbol and title move as one.
    painter.setTransform(press_->transform(frame));
    painter.setPen(Qt::NoPen);
    painter.setBrush(paperColor(PaperInk::brown));
    // Half the height as the radius gives fully round ends at any height: 24 at 48, 35 when a
    // wrapped title makes it 70.
    painter.drawRoundedRect(frame, frame.height() / 2, frame.height() / 2);
    const QColor label = paperColor(PaperInk::onBrown);
    if (systemImage_) drawPaperSymbol(painter, *systemImage_, symbolRect(), label, environment_.bundle, true);
    paperDrawFittedText(painter, fittedTitle(), titleRect(), Qt::AlignHCenter, label);
}

// MARK: text button

MacTextButton::MacTextButton(std::string title, bool isDestructive, std::function<void()> action,
                             PaperEnvironment environment, QWidget* parent)
    : QAbstractButton(parent),
      isDestructive_(isDestructive),
      environment_(environment),
      press_(new MacSquishPress(*this, environment, true)) {
    kitButtonsConnect(*this, std::move(action));
    setAccessibleName(paperText(title));
    setText(paperText(title));
    // Preferred where the ink button has Expanding: the link does not claim spare width.
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    paperFollowEnabledCursor(*this);
}

void MacTextButton::setTitle(const std::string& title) {
    setAccessibleName(paperText(title));
    setText(paperText(title));
    updateGeometry();
    update();
}

void MacTextButton::setDestructive(bool destructive) {
    isDestructive_ = destructive;
    // Colour has no influence on size, so a repaint is enough.
    update();
}

QColor MacTextButton::textColour() const { return paperColor(isDestructive_ ? PaperInk::danger : PaperInk::ink); }

PaperFittedText MacTextButton::fit(double width) const {
    QFont font = paperQFont(MacType::label);
    // The underline is put on the font before fitting, because paintEvent passes on only the
    // fitted text and no font.
    font.setUnderline(true);
    return paperFitText(text(), font, std::max(1.0, width), PaperTextButtonMetrics::kMaxLines,
                        PaperTextButtonMetrics::kMinTextScale);
}

int MacTextButton::heightForWidth(int width) const {
    return kitButtonsCeil(std::max(PaperTextButtonMetrics::kMinHeight, fit(width).height()));
}

QSize MacTextButton::sizeHint() const {
    QFont font = paperQFont(MacType::label);
    const PaperFittedText oneLine = paperFitText(text(), font, kKitButtonsMaxNaturalWidth);
    // An empty title could measure 0; the 1 keeps the hint and the width used for its height
    // positive.
    const int w = std::max(1, kitButtonsCeil(oneLine.width));
    return {w, heightForWidth(w)};
}

QSize MacTextButton::minimumSizeHint() const { return {24, kitButtonsCeil(PaperTextButtonMetrics::kMinHeight)}; }

void MacTextButton::changeEvent(QEvent* event) {
    QAbstractButton::changeEvent(event);
    if (event->type() == QEvent::EnabledChange) paperFollowEnabledCursor(*this);
}

void MacTextButton::paintEvent(QPaintEvent*) {
    PaperControlPainter layer(*this);
    QPainter& painter = layer.painter();
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF frame = rect();
    painter.setTransform(press_->transform(frame));
    const PaperFittedText text = fittedTitle();
    paperDrawFittedText(painter, text, QRectF(0, 0, width(), height()), Qt::AlignLeft, textColour());
}

// MARK: round button

MacRoundButton::MacRoundButton(std::string systemImage, std::string label, std::function<void()> action,
                               PaperEnvironment environment, QWidget* parent)
    : QAbstractButton(parent),
      systemImage_(std::move(systemImage)),
      label_(std::move(label)),
      environment_(environment),
      press_(new MacSquishPress(*this, environment, true)) {
    kitButtonsConnect(*this, std::move(action));
    // The symbol alone carries no spoken name.
    setAccessibleName(paperText(label_));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    paperFollowEnabledCursor(*this);
}

QSize MacRoundButton::sizeHint() const {
    const int side = kitButtonsCeil(PaperRoundButtonMetrics::kSide);
    return {side, side};
}

void MacRoundButton::changeEvent(QEvent* event) {
    QAbstractButton::changeEvent(event);
    if (event->type() == QEvent::EnabledChange) paperFollowEnabledCursor(*this);
}

void MacRoundButton::paintEvent(QPaintEvent*) {
    PaperControlPainter layer(*this);
    QPainter& painter = layer.painter();
    painter.setRenderHint(QPainter::Antialiasing);
    const double side = PaperRoundButtonMetrics::kSide;
    // The disc keeps its fixed diameter and stays centred if the widget is given more room; the
    // press transform is therefore taken for the disc, not the whole widget.
    const QRectF disc((width() - side) / 2, (height() - side) / 2, side, side);
    painter.setTransform(press_->transform(disc));
    painter.setPen(Qt::NoPen);
    painter.setBrush(paperColor(PaperInk::brown));
    painter.drawEllipse(disc);
    // The glyph follows the body text size and not the disc: 15 pixels of text give a box of
    // 17.25, centred on the disc.
    const double glyph = paperTextPixelSize(PaperTextStyle::body) * 1.15;
    const QRectF box(disc.center().x() - glyph / 2, disc.center().y() - glyph / 2, glyph, glyph);
    drawPaperSymbol(painter, systemImage_, box, paperColor(PaperInk::onBrown), environment_.bundle, true);
}

}  // namespace nappaw
