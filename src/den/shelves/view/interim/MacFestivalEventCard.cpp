/*
 * Paints one festival event as a rounded paper card with a title above a days count, from an event
 * copy held since construction; overlay changes only trigger a repaint.
 */
#include "den/shelves/view/interim/MacFestivalEventCard.hpp"

#include <QPainter>

#include "paper/view/PaperStyle.hpp"

namespace nappaw {

MacFestivalEventCard::MacFestivalEventCard(FishEventProgress event, MacFestivalOverlayState& overlay, QWidget* parent)
    : QWidget(parent), event_(std::move(event)) {
    // The callback captures this, so the subscription is kept as a member rather than left to
    // outlive the card.
    overlayChanges_ = overlay.willChange().subscribe([this](std::uint64_t) { update(); });
    setAccessibleName(titleText());
}

// An event without a title shows its id instead.
QString MacFestivalEventCard::titleText() const { return paperText(event_.title.value_or(event_.id)); }

QString MacFestivalEventCard::progressText() const {
    return QString::number(event_.activeDays) + "/" + QString::number(event_.targetDays);
}

QSize MacFestivalEventCard::sizeHint() const { return QSize(160, 72); }

void MacFestivalEventCard::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(paperColor(PaperInk::paper));
    painter.drawRoundedRect(QRectF(rect()), 18, 18);
    // At the hinted 160 by 72 this leaves a 132 by 48 box; both texts share it, one aligned to its
    // top and one to its bottom.
    const QRectF inner = QRectF(rect()).adjusted(14, 12, -14, -12);
    painter.setFont(paperQFont(MacType::label));
    painter.setPen(paperColor(PaperInk::ink));
    painter.drawText(inner, Qt::AlignLeft | Qt::AlignTop, titleText());
    painter.setFont(paperQFont(MacType::caption));
    painter.setPen(paperColor(PaperInk::inkSoft));
    painter.drawText(inner, Qt::AlignLeft | Qt::AlignBottom, progressText());
}

}  // namespace nappaw
