/*
 * Draws and lays out the row of tab buttons without a QLayout. A click only reports its tab
 * through onSelect; the highlight moves when the owner answers with setSelectedTab, which starts
 * each affected button's spring. Button widths depend on the title, the compact form and the dot,
 * so a change to either of the last two makes the strip place its buttons again. Measuring and
 * painting use the same font and metrics and must stay in step.
 */
#include "den/settings/view/MacSettingsTabStrip.hpp"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <utility>

#include "den/settings/MacSettingsHeader.hpp"
#include "paper/PaperInk.hpp"
#include "paper/view/MacSquishPress.hpp"
#include "paper/view/PaperStyle.hpp"

namespace nappaw {

namespace {

constexpr double kTabStripFrameSeconds = 1.0 / 60;

QFont tabStripTitleFont() {
    PaperFontSpec spec = MacType::caption;
    spec.weight = PaperFontWeight::bold;
    return paperQFont(spec);
}

// Blends each channel linearly, opacity included: red 0.2 towards 0.8 at share 0.5 gives 0.5. The
// clamp keeps a share outside 0 to 1 from producing a colour beyond either end.
QColor tabStripMix(const PaperColor& from, const PaperColor& to, double share) {
    const double s = std::clamp(share, 0.0, 1.0);
    return paperColor({from.red + (to.red - from.red) * s, from.green + (to.green - from.green) * s,
                       from.blue + (to.blue - from.blue) * s, from.opacity + (to.opacity - from.opacity) * s});
}

}  // namespace

MacSettingsTabButton::MacSettingsTabButton(MacSettingsTab tab, PaperEnvironment environment, QWidget* parent)
    : QAbstractButton(parent),
      tab_(tab),
      environment_(environment),
      press_(new MacSquishPress(*this, environment, true)),
      share_(PaperInk::squishSpring, 0) {
    const QString text = paperText(title(tab));
    setText(text);
    setAccessibleName(text);
    setObjectName(QStringLiteral("settingsTab.") + paperText(rawValue(tab)));
    setCheckable(true);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
}

// updateGeometry alone does not move the button, as the strip has no layout; the strip's
// setCompact places the buttons afterwards.
void MacSettingsTabButton::setCompact(bool compact) {
    if (compact_ == compact) return;
    compact_ = compact;
    updateGeometry();
    update();
}

void MacSettingsTabButton::setSelected(bool selected) {
    if (isChecked() == selected) return;
    setChecked(selected);
    const double target = selected ? 1 : 0;
    // With no run loop, under reduced motion or while hidden, the share jumps to its end.
    // Cancelling the frames matters when an earlier change is still springing, as its timer would
    // otherwise keep ticking.
    if (!environment_.runLoop || environment_.reducesMotion() || !isVisible()) {
        share_.snap(target);
        frames_.cancel();
    } else {
        share_.setTarget(target, environment_.now());
        // A timer already running is kept, so quick changes back and forth share one timer and
        // simply give the spring a new target.
        if (share_.isMoving(environment_.now()) && !frames_.active())
            frames_ = environment_.runLoop->scheduleRepeating(kTabStripFrameSeconds, [this] { tick(); });
    }
    update();
}

// The repaint also follows the cancelling tick, so the last frame drawn is the spring at rest and
// not a step short of it.
void MacSettingsTabButton::tick() {
    if (!share_.isMoving(environment_.now())) frames_.cancel();
    update();
}

void MacSettingsTabButton::setShowsDot(bool shows) {
    if (showsDot_ == shows) return;
    showsDot_ = shows;
    updateGeometry();
    update();
}

double MacSettingsTabButton::selectedShare() const {
    // Without a run loop there is no clock to sample the spring with, so the end value stands in.
    if (!environment_.runLoop) return share_.target();
    return share_.value(environment_.now());
}

bool MacSettingsTabButton::isAnimating() const { return frames_.active(); }

// Takes the form as an argument so that a caller can measure the regular width while the button is
// compact, and the other way round. The title is rounded up, 31.2 to 32, as in paintEvent.
double MacSettingsTabButton::widthFor(bool compact) const {
    const double titleWidth = QFontMetricsF(tabStripTitleFont()).horizontalAdvance(text());
    return MacSettingsTabButtonMetrics::of(compact).width(std::ceil(titleWidth), showsDot_);
}

QSize MacSettingsTabButton::sizeHint() const {
    const QFontMetricsF metrics(tabStripTitleFont());
    const double height = MacSettingsTabButtonMetrics::of(compact_).height(std::ceil(metrics.height()));
    return {static_cast<int>(std::ceil(widthFor(compact_))), static_cast<int>(std::ceil(height))};
}

void MacSettingsTabButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF frame = QRectF(rect());
    // Set before anything is drawn, so capsule, title and dot are squished together. Only the
    // painting changes; the widget's geometry stays as it was.
    p.setTransform(press_->transform(frame));
    const double share = std::clamp(selectedShare(), 0.0, 1.0);
    if (share > 0) {
        QPainterPath capsule;
        capsule.addRoundedRect(frame, frame.height() / 2, frame.height() / 2);
        p.fillPath(capsule, paperColor(PaperInk::brown.withOpacity(share)));
    }
    const MacSettingsTabButtonMetrics metrics = MacSettingsTabButtonMetrics::of(compact_);
    const QFont font = tabStripTitleFont();
    const QFontMetricsF fm(font);
    const double titleWidth = std::ceil(fm.horizontalAdvance(text()));
    // Title and dot are centred as one group. In a frame 80 wide, with a title of 40, a gap of 4
    // and a dot of 6, the content is 50 wide, so the title starts at 15 and the dot at 59.
    const double contentWidth = titleWidth + (showsDot_ ? metrics.titleDotSpacingPt + metrics.dotSidePt : 0);
    const double x0 = frame.center().x() - contentWidth / 2;
    p.setFont(font);
    p.setPen(tabStripMix(PaperInk::inkSoft, PaperInk::onBrown, share));
    p.drawText(QRectF(x0, frame.top(), titleWidth + 1, frame.height()), Qt::AlignLeft | Qt::AlignVCenter, text());
    if (showsDot_) {
        const double side = metrics.dotSidePt;
        const QRectF dot(x0 + titleWidth + metrics.titleDotSpacingPt, frame.center().y() - side / 2, side, side);
        p.setPen(Qt::NoPen);
        p.setBrush(paperColor(PaperInk::danger));
        p.drawEllipse(dot);
    }
}

MacSettingsTabStrip::MacSettingsTabStrip(PaperEnvironment environment, std::function<void(MacSettingsTab)> onSelect,
                                         QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("settingsTabStrip"));
    // The tab list must hold exactly four entries: more would write past buttons_, and fewer would
    // leave null slots that the other loops dereference.
    for (std::size_t i = 0; i < kAllMacSettingsTabs.size(); ++i) {
        const MacSettingsTab tab = kAllMacSettingsTabs[i];
        auto* button = new MacSettingsTabButton(tab, environment, this);
        // onSelect is copied into each connection, so it must stay callable as long as the strip
        // lives. The button's checked state is untouched by the click.
        QObject::connect(button, &QAbstractButton::clicked, this, [onSelect, tab] {
            if (onSelect) onSelect(tab);
        });
        buttons_[i] = button;
    }
    layoutButtons();
}

MacSettingsTabButton* MacSettingsTabStrip::button(MacSettingsTab tab) const {
    for (MacSettingsTabButton* b : buttons_)
        if (b->tab() == tab) return b;
    return nullptr;
}

void MacSettingsTabStrip::setCompact(bool compact) {
    if (compact_ == compact) return;
    compact_ = compact;
    // The buttons switch form first because layoutButtons reads their size hints, which depend on
    // it.
    for (MacSettingsTabButton* b : buttons_) b->setCompact(compact);
    updateGeometry();
    layoutButtons();
    update();
}

void MacSettingsTabStrip::setSelectedTab(MacSettingsTab tab) {
    for (MacSettingsTabButton* b : buttons_) b->setSelected(b->tab() == tab);
}

void MacSettingsTabStrip::setShowsDot(MacSettingsTab tab, bool shows) {
    // A dot changes its button's width, so the buttons after it have to shift; an unchanged dot
    // skips that work.
    if (MacSettingsTabButton* b = button(tab); b && b->showsDot() != shows) {
        b->setShowsDot(shows);
        updateGeometry();
        layoutButtons();
    }
}

double MacSettingsTabStrip::widthFor(bool compact) const {
    std::array<double, 4> widths{};
    // Each width is rounded up by itself, as in the button's sizeHint, so that the total agrees
    // with the whole-pixel widths layoutButtons hands out.
    for (std::size_t i = 0; i < buttons_.size(); ++i) widths[i] = std::ceil(buttons_[i]->widthFor(compact));
    return MacSettingsTabStripMetrics::of(compact).width(widths);
}

QSize MacSettingsTabStrip::sizeHint() const {
    // The first button can speak for the row, since height depends only on the font and the form,
    // which all buttons share.
    const double height = MacSettingsTabStripMetrics::of(compact_).height(buttons_[0]->sizeHint().height());
    return {static_cast<int>(std::ceil(widthFor(compact_))), static_cast<int>(std::ceil(height))};
}

void MacSettingsTabStrip::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    layoutButtons();
}

void MacSettingsTabStrip::layoutButtons() {
    const MacSettingsTabStripMetrics metrics = MacSettingsTabStripMetrics::of(compact_);
    // x stays fractional and is rounded only when a button is placed, so rounding errors do not
    // add up. With padding 3, spacing 2.5 and widths of 50, the buttons start at 3, 56 (from 55.5)
    // and 108.
    double x = metrics.paddingPt;
    const int y = static_cast<int>(metrics.paddingPt);
    for (MacSettingsTabButton* b : buttons_) {
        const QSize size = b->sizeHint();
        b->setGeometry(static_cast<int>(std::lround(x)), y, size.width(), size.height());
        x += size.width() + metrics.spacingPt;
    }
}

void MacSettingsTabStrip::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The ground takes the measured width, not the widget's, so a strip stretched wider still has
    // a capsule that fits its buttons, starting at the left edge.
    const QRectF ground = QRectF(0, 0, widthFor(compact_), height());
    QPainterPath capsule;
    capsule.addRoundedRect(ground, ground.height() / 2, ground.height() / 2);
    p.fillPath(capsule, paperColor(PaperInk::paper));
}

}  // namespace nappaw
