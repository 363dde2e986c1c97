/*
 * Paints and lays out the small capsule, disc and card controls of the care rows. Clicks leave
 * through the std::function each control was given, and no control changes its own value or
 * selection in response. The owner feeds the new state back through setSelected, setValueText or
 * setUnit. The widgets paint themselves from shared helpers and size constants, and child widgets
 * such as discs and labels appear on top of the background their parent paints.
 */
#include "den/settings/care/view/MacCareControls.hpp"

#include <cmath>

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>

#include "paper/MacType.hpp"
#include "paper/view/MacSquishPress.hpp"
#include "paper/view/PaperStyle.hpp"

namespace nappaw {

namespace {

// Chip padding, stepper disc and value width, strip insets (points).
constexpr int kCareChipPadH = 10;
constexpr int kCareChipPadV = 5;
constexpr int kCareDisc = 24;
// A minimum and not a fixed width: short values leave the plus button in place, while a longer
// text can still widen the stepper.
constexpr int kCareValueMinWidth = 52;
constexpr int kCareStepperSpacing = 4;
// With a 24-point disc, an inset of 3 on both sides makes a capsule 30 points high, unless the
// value label is taller.
constexpr int kCareCapsuleInset = 3;
constexpr int kCareStripIndent = 42;
// This gap belongs to the strip widget itself, so it disappears together with a hidden strip.
constexpr int kCareStripBelow = 12;
constexpr int kCareStripPadH = 14;
constexpr int kCareStripPadV = 9;
constexpr double kCareStripRadius = 16;
constexpr int kCareUnitSpacing = 3;

// Works on a copy of the caption style, so the shared one stays as it is. Monospaced digits keep a
// text from changing width when only its digits change.
PaperFontSpec careControlsFont(PaperFontWeight weight, bool monospacedDigits = false) {
    PaperFontSpec spec = MacType::caption;
    spec.weight = weight;
    spec.monospacedDigits = monospacedDigits;
    return spec;
}

void careControlsCapsule(QPainter& painter, const QRectF& box, const QColor& fill) {
    // Half the height rounds the ends fully: a box 30 high gets a radius of 15.
    const double r = box.height() / 2;
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    painter.drawRoundedRect(box, r, r);
}

void careControlsLabelColour(QLabel& label, const QColor& colour) {
    QPalette palette = label.palette();
    // QLabel draws plain text in the WindowText role. The palette is copied, changed and set back,
    // which leaves the label's other roles as they were.
    palette.setColor(QPalette::WindowText, colour);
    label.setPalette(palette);
}

// A stepper's "−" or "+": ink on a disc, plain (no squash).
class CareControlsDiscButton final : public QAbstractButton {
public:
    // The glyph must be UTF-8, as the minus sign lies outside ASCII. It serves both as the drawn
    // text and as the accessible name.
    CareControlsDiscButton(const char* glyph, PaperColor fill, std::function<void()> action, QWidget* parent)
        : QAbstractButton(parent), fill_(fill) {
        setText(QString::fromUtf8(glyph));
        setAccessibleName(text());
        setFixedSize(kCareDisc, kCareDisc);
        setCursor(Qt::PointingHandCursor);
        // Calling an empty std::function throws, so without an action nothing is connected and a
        // click has no effect.
        if (action) connect(this, &QAbstractButton::clicked, this, [action = std::move(action)] { action(); });
    }
    QColor fill() const { return paperColor(fill_); }

protected:
    // QAbstractButton leaves painting pure virtual, so the disc and its glyph are both drawn here.
    // The hover or pressed state is not consulted.
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(fill());
        painter.drawEllipse(QRectF(0, 0, width(), height()));
        painter.setFont(paperQFont(careControlsFont(PaperFontWeight::heavy)));
        painter.setPen(paperColor(PaperInk::ink));
        painter.drawText(rect(), Qt::AlignCenter, text());
    }

private:
    PaperColor fill_;
};

}  // namespace

// MARK: chip

MacMinutesChip::MacMinutesChip(std::string label, PaperColor unselectedFill, bool unselectedFillClear,
                               std::function<void()> action, PaperEnvironment environment, QWidget* parent)
    : QAbstractButton(parent),
      unselectedFill_(unselectedFill),
      unselectedFillClear_(unselectedFillClear),
      press_(new MacSquishPress(*this, environment, true)) {
    setText(paperText(label));
    setAccessibleName(text());
    // Stored on the widget so that sizeHint measures with the very font that paintEvent draws
    // with.
    setFont(paperQFont(careControlsFont(PaperFontWeight::bold, true)));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setCursor(Qt::PointingHandCursor);
    if (action) connect(this, &QAbstractButton::clicked, this, [action = std::move(action)] { action(); });
}

// Emits no click and runs no action, so the owner can call it while refreshing without setting off
// another settings change. An unchanged value skips the repaint.
void MacMinutesChip::setSelected(bool selected) {
    if (selected_ == selected) return;
    selected_ = selected;
    update();
}

// Selection comes first: a selected chip is brown even when its unselected fill is clear. When
// clear, whatever the parent painted shows through.
QColor MacMinutesChip::fillColour() const {
    if (selected_) return paperColor(PaperInk::brown);
    return unselectedFillClear_ ? QColor(Qt::transparent) : paperColor(unselectedFill_);
}

QColor MacMinutesChip::textColour() const { return paperColor(selected_ ? PaperInk::onBrown : PaperInk::ink); }

// Rounds up before padding so that fractional text widths are not cut off. A text 31.2 wide and
// 14.5 high gives 32 + 20 = 52 by 15 + 10 = 25.
QSize MacMinutesChip::sizeHint() const {
    const QFontMetricsF metrics(font());
    return {static_cast<int>(std::ceil(metrics.horizontalAdvance(text()))) + 2 * kCareChipPadH,
            static_cast<int>(std::ceil(metrics.height())) + 2 * kCareChipPadV};
}

void MacMinutesChip::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Set before the capsule and the text are drawn, so both are squashed together. Only the
    // painting is transformed; the widget keeps its geometry and the layout around it does not
    // move.
    painter.setTransform(press_->transform(QRectF(rect())));
    careControlsCapsule(painter, QRectF(rect()), fillColour());
    painter.setFont(font());
    painter.setPen(textColour());
    painter.drawText(rect(), Qt::AlignCenter, text());
}

// MARK: stepper

MacRoundStepper::MacRoundStepper(std::function<void()> minus, std::function<void()> plus, PaperColor circleFill,
                                 PaperColor capsuleFill, std::string spokenName, QWidget* parent)
    : QWidget(parent),
      capsuleFill_(capsuleFill),
      circleFill_(circleFill),
      minus_(new CareControlsDiscButton("\u2212", circleFill, std::move(minus), this)),
      value_(new QLabel(this)),
      plus_(new CareControlsDiscButton("+", circleFill, std::move(plus), this)) {
    setAccessibleName(paperText(spokenName));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(kCareCapsuleInset, kCareCapsuleInset, kCareCapsuleInset, kCareCapsuleInset);
    row->setSpacing(kCareStepperSpacing);
    value_->setFont(paperQFont(careControlsFont(PaperFontWeight::bold, true)));
    value_->setAlignment(Qt::AlignCenter);
    value_->setMinimumWidth(kCareValueMinWidth);
    // The colour is resolved once here and stays in the label's palette, whereas the capsule and
    // the discs look theirs up on each paint.
    careControlsLabelColour(*value_, paperColor(PaperInk::ink));
    row->addWidget(minus_, 0, Qt::AlignVCenter);
    row->addWidget(value_, 0, Qt::AlignVCenter);
    row->addWidget(plus_, 0, Qt::AlignVCenter);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

// The accessible name is set along with the text, so the spoken value keeps up with the visible
// one.
void MacRoundStepper::setValueText(const std::string& text) {
    value_->setText(paperText(text));
    value_->setAccessibleName(value_->text());
}

QString MacRoundStepper::valueText() const { return value_->text(); }

QColor MacRoundStepper::capsuleColour() const { return paperColor(capsuleFill_); }
QColor MacRoundStepper::circleColour() const { return paperColor(circleFill_); }

void MacRoundStepper::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    careControlsCapsule(painter, QRectF(rect()), capsuleColour());
}

// MARK: option strip

MacOptionStrip::MacOptionStrip(std::string label, std::vector<QWidget*> controls, QWidget* parent)
    : QWidget(parent), label_(new QLabel(paperText(label), this)) {
    auto* row = new QHBoxLayout(this);
    // The margins hold the content on the painted card: left 42 + 14 = 56, right 14, top 9, bottom
    // 9 + 12 = 21. They have to agree with cardRect, which leaves out the same indent and gap.
    row->setContentsMargins(kCareStripIndent + kCareStripPadH, kCareStripPadV, kCareStripPadH,
                            kCareStripPadV + kCareStripBelow);
    row->setSpacing(8);
    label_->setFont(paperQFont(careControlsFont(PaperFontWeight::bold)));
    careControlsLabelColour(*label_, paperColor(PaperInk::inkSoft));
    row->addWidget(label_, 0, Qt::AlignVCenter);
    // Keeps the label and the controls apart even when the strip is so narrow that the stretch
    // shrinks to nothing.
    row->addSpacing(8);
    row->addStretch(1);
    auto* group = new QHBoxLayout;
    group->setContentsMargins(0, 0, 0, 0);
    group->setSpacing(6);
    for (QWidget* control : controls) group->addWidget(control, 0, Qt::AlignVCenter);
    // Joining the group to the row's layout also makes this strip the parent of the controls, so
    // callers can create them without one.
    row->addLayout(group);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

// A strip 400 wide and 60 high gives a card at x 42, 358 wide and 48 high. The lower bound of 0
// avoids negative sizes while the widget is smaller than its indent or gap.
QRect MacOptionStrip::cardRect() const {
    return QRect(kCareStripIndent, 0, std::max(0, width() - kCareStripIndent), std::max(0, height() - kCareStripBelow));
}

void MacOptionStrip::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(paperColor(PaperInk::paper));
    painter.drawRoundedRect(QRectF(cardRect()), kCareStripRadius, kCareStripRadius);
}

// MARK: unit chips

MacUnitChips::MacUnitChips(std::function<void(WaterUnit)> choose, PaperEnvironment environment, QWidget* parent)
    : QWidget(parent),
      ml_(new MacMinutesChip(std::string(waterUnitLabel(WaterUnit::ml)), PaperInk::paper, true,
                             [choose] {
                                 // Checked here because the chip receives this lambda, which is
                                 // never empty, and so cannot tell that choose is.
                                 if (choose) choose(WaterUnit::ml);
                             },
                             environment, this)),
      oz_(new MacMinutesChip(std::string(waterUnitLabel(WaterUnit::oz)), PaperInk::paper, true,
                             [choose] {
                                 if (choose) choose(WaterUnit::oz);
                             },
                             environment, this)) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(kCareCapsuleInset, kCareCapsuleInset, kCareCapsuleInset, kCareCapsuleInset);
    row->setSpacing(kCareUnitSpacing);
    row->addWidget(ml_, 0, Qt::AlignVCenter);
    row->addWidget(oz_, 0, Qt::AlignVCenter);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // Gives the pair a valid selection until the owner reports the real unit.
    setUnit(WaterUnit::ml);
}

// Sets both chips from one value, so choosing one clears the other. A click alone does not get
// here; the owner has to call it.
void MacUnitChips::setUnit(WaterUnit unit) {
    ml_->setSelected(unit == WaterUnit::ml);
    oz_->setSelected(unit == WaterUnit::oz);
}

void MacUnitChips::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The chips have a clear unselected fill, so this capsule is the background seen behind the
    // one not chosen.
    careControlsCapsule(painter, QRectF(rect()), paperColor(PaperInk::paper));
}

}  // namespace nappaw
