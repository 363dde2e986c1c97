/*
 * Draws a festival event as one custom-painted, clickable card. layoutFor computes every rectangle
 * from the width and the current texts; the size functions take their height from it and
 * paintEvent draws into the same rectangles, so the two must keep using the same fonts and
 * strings. The preview state lives in the shared overlay: a click toggles it there, and the card
 * asks for it anew whenever it needs the chip's text or colour.
 */
#include "den/shelves/view/MacFestivalEventCard.hpp"

#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

#include "base/Text.hpp"
#include "festivals/MacFestivalOverlayState.hpp"
#include "paper/view/PaperStyle.hpp"

namespace nappaw {

namespace {

const QColor kPink(255, 201, 211);
const QColor kInk(28, 23, 20);
const QColor kBrown(92, 74, 58);
const QColor kGold(255, 213, 140);
const QColor kCream(255, 244, 224);

constexpr double kStackSpacing = 10;
constexpr double kTextSpacing = 3;
constexpr double kHeaderSpacing = 8;
constexpr double kMinSpacer = 6;
constexpr double kChipPadX = 10;
constexpr double kChipPadY = 5;
constexpr int kWrap = Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap;

QFont titleFont() { return paperQFont(paperFont(PaperTextStyle::subheadline, PaperFontWeight::bold)); }

// Dates and the status chip use even digits. A text has to be measured and painted with the same
// choice, or it may no longer fit its rectangle.
QFont lineFont(bool evenDigits = false) {
    PaperFontSpec spec = paperFont(PaperTextStyle::footnote, PaperFontWeight::semibold);
    spec.monospacedDigits = evenDigits;
    return paperQFont(spec);
}

// Measures at a width of at least 1 and a practically unlimited height, so only the wrapped line
// count sets the height, which is rounded up. The returned rectangle keeps the given width, or 0
// if that was negative.
QRectF wrapped(const QFont& font, const QString& text, double x, double y, double width) {
    const QRectF box = QFontMetricsF(font).boundingRect(QRectF(0, 0, std::max(width, 1.0), 1e6), kWrap, text);
    return {x, y, std::max(width, 0.0), std::ceil(box.height())};
}

// The picture scaled to cover the frame, the overflow cropped evenly on both sides.
QRectF coverSource(const QSizeF& picture, const QRectF& frame) {
    // The larger ratio wins, so the frame is filled. A 400x300 picture in a 160x90 frame gives
    // max(0.4, 0.3) = 0.4 and a source of 400x225 starting 37.5 from the top. Neither size may be
    // empty, since both are divided by or into the scale.
    const double scale = std::max(frame.width() / picture.width(), frame.height() / picture.height());
    const double w = frame.width() / scale, h = frame.height() / scale;
    return {(picture.width() - w) / 2, (picture.height() - h) / 2, w, h};
}

}  // namespace

// Without a picture source teaser() stays null, and the card is laid out without a picture band.
MacFestivalEventCard::MacFestivalEventCard(FishEventProgress event, MacFestivalOverlayState& overlay, QWidget* parent)
    : MacFestivalEventCard(std::move(event), overlay, {}, parent) {}

MacFestivalEventCard::MacFestivalEventCard(FishEventProgress event, MacFestivalOverlayState& overlay,
                                           MacFestivalTeaserPictures pictures, QWidget* parent)
    : QWidget(parent), event_(std::move(event)), overlay_(overlay), pictures_(std::move(pictures)) {
    setCursor(Qt::PointingHandCursor);
    setAccessibleName(titleText());
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // The texts wrap, so the height depends on the width; this makes layouts ask heightForWidth.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    // A preview change alters the chip's text and so its width, which can rewrap the title beside
    // it; hence new geometry as well as a repaint. Both calls only schedule work, so the overlay
    // is read later, during layout and painting.
    overlayChanges_ = overlay_.willChange().subscribe([this](std::uint64_t) {
        updateGeometry();
        update();
    });
}

// Matches by prefix, so "event.xmas2" shares the picture of "event.xmas"; an id with neither
// prefix has no picture.
std::optional<std::string_view> MacFestivalEventCard::teaserPictureName(std::string_view eventID) {
    if (eventID.starts_with("event.xmas")) return "FestivalTeaserXmas";
    if (eventID.starts_with("event.cny")) return "FestivalTeaserCny";
    return std::nullopt;
}

bool MacFestivalEventCard::isPreviewing() const { return overlay_.isPreviewing(event_.id); }

QString MacFestivalEventCard::titleText() const { return paperText(event_.displayTitle()); }

std::optional<QString> MacFestivalEventCard::dateRangeText() const {
    if (auto range = event_.dateRangeText()) return paperText(*range);
    return std::nullopt;
}

std::optional<QString> MacFestivalEventCard::rewardLineText() const {
    if (auto reward = event_.rewardText()) return paperText(fillFormat(localized("奖励：%@", "活动奖励说明"), {*reward}));
    return std::nullopt;
}

// Previewing replaces the event's own status text for as long as it lasts.
QString MacFestivalEventCard::chipText() const {
    if (isPreviewing()) return paperText(localized("小窝预览中", "节日预热卡片已开启小窝预览状态"));
    return paperText(event_.statusText());
}

QColor MacFestivalEventCard::chipColour() const { return isPreviewing() ? kGold : kCream; }

QString MacFestivalEventCard::activeDayRuleText() {
    return paperText(localized("当天赚到 3 颗小鱼干，就算 1 个活跃日；活跃日不必连续。", ""));
}

// An unknown event and an unset picture source both give a null pixmap, which layout and painting
// each test for.
QPixmap MacFestivalEventCard::teaser() const {
    const auto name = teaserPictureName(event_.id);
    if (!name || !pictures_) return {};
    return pictures_(*name);
}

// Works from top to bottom, with y as the next free edge. Parts that are absent keep an empty
// rectangle and take no space.
MacFestivalEventCard::Layout MacFestivalEventCard::layoutFor(double width) const {
    Layout layout;
    const double left = kPaddingPt;
    const double inner = std::max(width - 2 * kPaddingPt, 0.0);
    double y = kPaddingPt;

    if (!teaser().isNull()) {
        // A 16:9 band: an inner width of 320 gives a height of 180.
        layout.picture = QRectF(left, y, inner, inner * 9 / 16);
        y = layout.picture.bottom() + kStackSpacing;
    }

    const QFontMetricsF chipMetrics(lineFont(true));
    const double chipWidth = std::ceil(chipMetrics.horizontalAdvance(chipText())) + 2 * kChipPadX;
    const double chipHeight = std::ceil(chipMetrics.height()) + 2 * kChipPadY;
    // The chip is measured before the texts because it keeps its full width at the right edge and
    // the title column gets what remains.
    layout.chip = QRectF(left + inner - chipWidth, y, chipWidth, chipHeight);

    // The row's spacing on both sides of a spacer of at least kMinSpacer.
    const double textWidth = std::max(inner - chipWidth - (2 * kHeaderSpacing + kMinSpacer), 0.0);
    // The column also leaves 2 * 8 + 6 = 22 for spacing: an inner width of 232 and a chip of 70
    // leave 140.
    layout.title = wrapped(titleFont(), titleText(), left, y, textWidth);
    double textBottom = layout.title.bottom();
    if (auto dates = dateRangeText()) {
        layout.dateRange = wrapped(lineFont(true), *dates, left, textBottom + kTextSpacing, textWidth);
        textBottom = layout.dateRange.bottom();
    }
    if (auto reward = rewardLineText()) {
        layout.reward = wrapped(lineFont(), *reward, left, textBottom + kTextSpacing, textWidth);
        textBottom = layout.reward.bottom();
    }
    // Continues below whichever is lower, so a short title next to a taller chip cannot let the
    // rule run into the chip.
    y = std::max(textBottom, layout.chip.bottom()) + kStackSpacing;

    layout.rule = wrapped(lineFont(), activeDayRuleText(), left, y, inner);
    layout.height = layout.rule.bottom() + kPaddingPt;
    return layout;
}

QSize MacFestivalEventCard::sizeHint() const {
    constexpr int kWidth = 260;
    return {kWidth, heightForWidth(kWidth)};
}

int MacFestivalEventCard::heightForWidth(int width) const {
    // Rounded up, as a height cut to a whole number could clip the bottom edge.
    return static_cast<int>(std::ceil(layoutFor(width).height));
}

void MacFestivalEventCard::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.setPen(Qt::NoPen);
    painter.setBrush(kPink);
    painter.drawRoundedRect(QRectF(rect()), kCornerRadiusPt, kCornerRadiusPt);

    const Layout layout = layoutFor(width());
    const QPixmap picture = teaser();
    // A card no wider than its two paddings has an empty picture frame, which coverSource cannot
    // scale to.
    if (!picture.isNull() && !layout.picture.isEmpty()) {
        // The clip is confined to this block; left in place, it would cut off the texts drawn
        // below the picture.
        painter.save();
        QPainterPath clip;
        clip.addRoundedRect(layout.picture, kCornerRadiusPt, kCornerRadiusPt);
        painter.setClipPath(clip);
        painter.drawPixmap(layout.picture, picture, coverSource(picture.deviceIndependentSize(), layout.picture));
        painter.restore();
    }

    painter.setFont(titleFont());
    // Text is drawn with the pen, which was switched off for the background.
    painter.setPen(kInk);
    painter.drawText(layout.title, kWrap, titleText());
    if (auto dates = dateRangeText()) {
        painter.setFont(lineFont(true));
        painter.setPen(kBrown);
        painter.drawText(layout.dateRange, kWrap, *dates);
    }
    if (auto reward = rewardLineText()) {
        painter.setFont(lineFont());
        painter.setPen(kBrown);
        painter.drawText(layout.reward, kWrap, *reward);
    }

    // The pen goes off again so that the capsule gets no outline in the text colour.
    painter.setPen(Qt::NoPen);
    painter.setBrush(chipColour());
    // A radius of half the height makes the ends full half circles.
    const double capsule = layout.chip.height() / 2;
    painter.drawRoundedRect(layout.chip, capsule, capsule);
    painter.setFont(lineFont(true));
    painter.setPen(kInk);
    painter.drawText(layout.chip, Qt::AlignCenter, chipText());

    painter.setFont(lineFont());
    painter.setPen(kBrown);
    painter.drawText(layout.rule, kWrap, activeDayRuleText());
}

void MacFestivalEventCard::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
    // Remembers that the press began on this card; a release without it is left to the base class.
    pressed_ = true;
    event->accept();
}

void MacFestivalEventCard::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !pressed_) return QWidget::mouseReleaseEvent(event);
    pressed_ = false;
    event->accept();
    QPainterPath card;
    card.addRoundedRect(QRectF(rect()), kCornerRadiusPt, kCornerRadiusPt);
    // Only a release inside the rounded shape counts, so dragging off the card, or letting go in a
    // cut-off corner, cancels the click.
    if (card.contains(event->position())) overlay_.togglePreview(event_.id);
}

}  // namespace nappaw
