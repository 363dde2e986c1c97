/*
 * Lays out and draws the card from its stored state: a header, an optional main row, a divider and
 * a bottom button. The row choice in mainRow() decides the text, the layout, the controls and the
 * paint, so these stay in step. layout() works in card-local points from the top left;
 * controlRects() and paint() each compute it afresh and shift it by the origin they are given, so
 * both need the same origin for presses to land on what is drawn.
 */
#include "desktop/view/PlaygroundTreeCard.hpp"

#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>
#include <cmath>

#include "base/Text.hpp"
#include "desktop/SquishPalette.hpp"
#include "paper/view/MacSquishPress.hpp"
#include "desktop/view/PlaygroundPaperStyle.hpp"

namespace nappaw {

namespace {

namespace Style = PlaygroundPaperStyle;

// Rows share this width and start at kPadding, which leaves equal margins left and right.
constexpr double kContentWidth = PlaygroundTreeCard::kWidth - 2 * PlaygroundTreeCard::kPadding;

QFont strongFont() { return Style::label(); }
QFont smallFont() { return Style::caption(); }

}  // namespace

// Being away is tested first, so isPetOnTree counts only while the pet is here. Only call and
// summon are buttons; the incoming capsule just shows a state.
PlaygroundTreeCard::MainRow PlaygroundTreeCard::mainRow() const {
    if (isPetAway) return awaySummary.isIncoming ? MainRow::incomingCapsule : MainRow::call;
    return isPetOnTree ? MainRow::none : MainRow::summon;
}

PlaceMark PlaygroundTreeCard::placeMark() const {
    if (isPetAway) return PlaceMark{PlaceMark::Presence::away, awaySummary.placeLabel, petName};
    return PlaceMark{PlaceMark::Presence::here, furnitureTitle, petName};
}

// While the pet is away its spot label is ignored, even when there is no badge to show.
std::optional<QString> PlaygroundTreeCard::headerSideText() const {
    if (isPetAway) {
        if (awaySummary.compactStatusBadge) return Style::text(*awaySummary.compactStatusBadge);
        return std::nullopt;
    }
    if (petSpotLabel.empty()) return std::nullopt;
    return Style::text(petSpotLabel);
}

// Gives none exactly when mainRow() is none, and layout() makes the main rectangle only for a
// text. Code that has seen call or summon may therefore rely on that rectangle.
std::optional<QString> PlaygroundTreeCard::mainRowText() const {
    switch (mainRow()) {
        case MainRow::none: return std::nullopt;
        case MainRow::incomingCapsule:
            return Style::text(localized("正往这儿跑…", "剑麻统一吊牌状态胶囊：宠物正在赶回电脑路上"));
        case MainRow::call: return Style::text(localized("叫 ta 过来", "剑麻统一吊牌主按钮：把宠物叫回这台 Mac"));
        case MainRow::summon:
            return Style::text(
                localized("叫 ta 回爬架", "剑麻统一吊牌主按钮：叫正在地上或窗边的宠物回到猫爬架"));
    }
    return std::nullopt;
}

QString PlaygroundTreeCard::swapRowText() const {
    return Style::text(localized("打开桌面小窝", "剑麻统一吊牌行按钮：打开桌面小窝"));
}

// Stacks the rows downwards with y as the running top edge. Each row adds its height and a gap, so
// a missing main row leaves no hole.
PlaygroundTreeCard::Layout PlaygroundTreeCard::layout() const {
    Layout out;
    double y = kPadding;
    // Header: the place mark at the leading edge, the side text on one line at the trailing edge.
    const QSizeF mark = placeMark().size();
    double headerHeight = mark.height();
    if (const auto side = headerSideText()) {
        const QFontMetricsF metrics(smallFont());
        // Rounded up with a point to spare, so fractional text widths are not cut short.
        const double width = std::ceil(metrics.horizontalAdvance(*side)) + 1;
        const double height = std::ceil(metrics.height());
        // The place mark has first claim on the header and the text gets what is left, down to
        // zero. If the content were 200 wide, the mark 120 and the gap 8, a 90 wide text would get
        // 72.
        const double room = std::max(0.0, kContentWidth - mark.width() - kHeaderMinGap);
        headerHeight = std::max(headerHeight, height);
        const double shown = std::min(width, room);
        // The right edge stays on the content's edge whatever width is shown. The shorter of text
        // and mark is centred: a 14 high text in a 20 high header starts 3 down.
        out.headerSide = QRectF(kPadding + kContentWidth - shown, y + (headerHeight - height) / 2, shown, height);
    }
    out.placeMark = QRectF(kPadding, y + (headerHeight - mark.height()) / 2,
                           std::min(mark.width(), kContentWidth), mark.height());
    y += headerHeight + kStackSpacing;

    if (const auto text = mainRowText()) {
        const bool capsule = mainRow() == MainRow::incomingCapsule;
        const double padX = capsule ? 0 : kButtonPaddingX;
        // Measured at the width paint() leaves after the same side padding; the two must change
        // together or wrapped text no longer fits its row.
        const QSizeF label = Style::textSize(*text, strongFont(), kContentWidth - 2 * padX);
        const double height =
            capsule ? label.height() + 2 * kCapsulePaddingY : std::max(kButtonMinHeight, label.height());
        out.main = QRectF(kPadding, y, kContentWidth, height);
        y += height + kStackSpacing;
    }

    out.divider = QRectF(kPadding, y, kContentWidth, 1);
    y += 1 + kStackSpacing;

    const QSizeF row = Style::textSize(swapRowText(), strongFont(), kContentWidth - 2 * kRowPaddingX);
    out.swapRow = QRectF(kPadding, y, kContentWidth, std::max(kButtonMinHeight, row.height()));
    // The last row is followed by the card's padding rather than a row gap, so y is now the full
    // height.
    y += out.swapRow.height() + kPadding;
    out.size = QSizeF(kWidth, y);
    return out;
}

// The clickable areas at rest, without the press squish. The bottom button is present in every
// state, the main row only when it is a button.
std::map<std::string, QRectF> PlaygroundTreeCard::controlRects(QPointF origin) const {
    const Layout l = layout();
    std::map<std::string, QRectF> out;
    switch (mainRow()) {
        case MainRow::call: out[kCallID] = l.main->translated(origin); break;
        case MainRow::summon: out[kSummonID] = l.main->translated(origin); break;
        case MainRow::none:
        case MainRow::incomingCapsule: break;
    }
    out[kSwapID] = l.swapRow.translated(origin);
    return out;
}

void PlaygroundTreeCard::paint(QPainter& painter, QPointF origin, const std::map<std::string, double>& pressed) const {
    // A control missing from the map counts as not pressed, with an amount of 0.
    auto squish = [&](const char* id, const QRectF& label) {
        const auto found = pressed.find(id);
        return MacSquishPress::transform(label, found == pressed.end() ? 0.0 : found->second);
    };
    const Layout l = layout();
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate(origin);
    const QRectF card(QPointF(0, 0), l.size);
    painter.fillPath(Style::roundedRect(card, kCornerRadius),
                     Style::color(usesWatchColour() ? SquishPalette::lilac : SquishPalette::cream));

    placeMark().paint(painter, l.placeMark);
    if (const auto side = headerSideText(); side && l.headerSide) {
        QFont font = smallFont();
        // Digits of the badge keep their width as it counts down.
        font.setStyleHint(QFont::Monospace, QFont::PreferDefault);
        Style::drawText(painter, *l.headerSide, *side, font, Style::color(SquishPalette::umber),
                        Qt::AlignRight | Qt::AlignVCenter);
    }

    if (const auto text = mainRowText(); text && l.main) {
        const bool capsule = mainRow() == MainRow::incomingCapsule;
        // The capsule also gets the summon id here, but it is used neither for hover nor for
        // squish, as both are skipped for a capsule.
        const char* id = mainRow() == MainRow::call ? kCallID : kSummonID;
        const bool hovered = !capsule && hoveredControlID == id;
        const double opacity = capsule ? kCapsuleOpacity : (hovered ? kHoveredButtonOpacity : 1.0);
        painter.save();
        // Combined with the current transform, so the card's origin still applies. The inner save
        // and restore keep this squish off the divider and the bottom button.
        if (!capsule) painter.setTransform(squish(id, *l.main), true);
        painter.fillPath(Style::capsule(*l.main), Style::color(SquishPalette::walnut, opacity));
        const double padX = capsule ? 0 : kButtonPaddingX;
        Style::drawText(painter, l.main->adjusted(padX, 0, -padX, 0), *text, strongFont(),
                        Style::color(SquishPalette::onInk), Qt::AlignCenter);
        painter.restore();
    }

    painter.fillRect(l.divider, Style::color(SquishPalette::inkFaint));

    const bool swapHovered = hoveredControlID == kSwapID;
    // This squish lasts until the final restore, so anything drawn after it would be deformed with
    // the button. Unsquished parts must be painted before this line.
    painter.setTransform(squish(kSwapID, l.swapRow), true);
    painter.fillPath(Style::roundedRect(l.swapRow, kRowCornerRadius),
                     Style::color(SquishPalette::sand, swapHovered ? kHoveredRowOpacity : kRowOpacity));
    Style::drawText(painter, l.swapRow.adjusted(kRowPaddingX, 0, -kRowPaddingX, 0), swapRowText(), strongFont(),
                    Style::color(SquishPalette::ink), Qt::AlignCenter);
    painter.restore();
}

}  // namespace nappaw
