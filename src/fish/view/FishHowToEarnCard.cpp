/*
 * Lays out and paints a fixed-size card that explains how fish are earned. The constructor
 * collects the rows and texts for the device, then derives the accessible texts and the size from
 * them. layout() is the single source of geometry: the size, the rect accessors and paintEvent all
 * call it, so what is reported and what is drawn agree. Nothing is cached between calls, and
 * painting changes no state.
 */
#include "fish/view/FishHowToEarnCard.hpp"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

#include "fish/view/FishGlyph.hpp"
#include "paper/view/PaperStyle.hpp"
#include "paper/view/PaperSurfaces.hpp"
#include "paper/view/PaperSymbolPainter.hpp"

namespace nappaw {

namespace {

constexpr double kGlyphWidthPt = 15;
constexpr double kGlyphHeightPt = 11;
constexpr double kTitleSpacingPt = 6;
constexpr double kSymbolFramePt = 16;
constexpr double kRowItemSpacingPt = 8;
constexpr double kMinGapPt = 10;

QFont titleFont() { return paperQFont(paperFont(PaperTextStyle::subheadline, PaperFontWeight::bold)); }
QFont symbolFont() { return paperQFont(paperFont(PaperTextStyle::caption, PaperFontWeight::bold)); }
QFont rowTitleFont() { return paperQFont(paperFont(PaperTextStyle::footnote, PaperFontWeight::bold)); }
QFont valueFont() {
    PaperFontSpec spec = paperFont(PaperTextStyle::footnote, PaperFontWeight::semibold);
    // Digits of equal width keep the right-aligned values in step from row to row.
    spec.monospacedDigits = true;
    return paperQFont(spec);
}
QFont footerFont() { return paperQFont(paperFont(PaperTextStyle::footnote, PaperFontWeight::semibold)); }

double innerWidth() { return FishHowToEarnCard::kWidthPt - 2 * FishHowToEarnCard::kPaddingPt; }

}  // namespace

FishHowToEarnCard::FishHowToEarnCard(FishFactDevice device, QWidget* parent)
    : FishHowToEarnCard(device, nullptr, parent) {}

// The body relies on the rows, title and footer set in the initializer list, since both the
// description and the size are made from them.
FishHowToEarnCard::FishHowToEarnCard(FishFactDevice device, const ResourceFolder* bundle, QWidget* parent)
    : QWidget(parent), device_(device), bundle_(bundle), rows_(fishHowToEarnRows(device)),
      title_(paperText(fishHowToEarnTitle())),
      footer_(paperText(fishHowToEarnFooter())) {
    setAttribute(Qt::WA_TranslucentBackground);
    setPalette(MacFieldPage::lightPalette());
    setAccessibleName(title_);
    // The first line is the title, already given as the accessible name, so it is left out to
    // avoid being read twice.
    setAccessibleDescription(lines().mid(1).join(QStringLiteral("\n")));
    setFixedSize(sizeHint());
}

QStringList FishHowToEarnCard::lines() const {
    QStringList out{title_};
    for (const auto& row : rows_) out << paperText(row.title + " " + row.value);
    out << footer_;
    return out;
}

// Walks down the card with y as the running top edge, adding each part's height and the gap after
// it.
FishHowToEarnCard::Layout FishHowToEarnCard::layout() const {
    Layout l;
    const double w = innerWidth();
    double y = kPaddingPt;
    const double titleH = std::max(kGlyphHeightPt, QFontMetricsF(titleFont()).height());
    l.title = QRectF(kPaddingPt, y, w, titleH);
    y += titleH + kSpacingPt;
    // All rows share the tallest of the three font heights, so neither symbol, title nor value
    // sets a row apart.
    const double rowH = std::max({QFontMetricsF(rowTitleFont()).height(), QFontMetricsF(valueFont()).height(),
                                  QFontMetricsF(symbolFont()).height()});
    for (std::size_t i = 0; i < rows_.size(); ++i) {
        // The small gap goes between rows only. Two rows 16 high take 16 + 7 + 16 = 39, and the
        // larger gap of 10 follows before the rule. Without rows that second gap is left out, so
        // it is not doubled.
        if (i > 0) y += kRowSpacingPt;
        l.rows.emplace_back(kPaddingPt, y, w, rowH);
        y += rowH;
    }
    if (!rows_.empty()) y += kSpacingPt;
    l.rule = QRectF(kPaddingPt, y, w, kRuleHeightPt);
    y += kRuleHeightPt + kSpacingPt;
    const PaperFittedText footer = paperFitText(footer_, footerFont(), w);
    l.footer = QRectF(kPaddingPt, y, w, footer.height());
    y += footer.height() + kPaddingPt;
    // Rounded up so that the cast to int in sizeHint cannot cut off part of the bottom padding.
    l.height = std::ceil(y);
    return l;
}

QSize FishHowToEarnCard::sizeHint() const {
    return QSize(static_cast<int>(kWidthPt), static_cast<int>(layout().height));
}

QRectF FishHowToEarnCard::titleRect() const { return layout().title; }
QRectF FishHowToEarnCard::rowRect(int index) const {
    const Layout l = layout();
    // The sign is tested before the cast, which would turn a negative index into a huge one. An
    // index out of range gives an empty rectangle.
    return index >= 0 && static_cast<std::size_t>(index) < l.rows.size() ? l.rows[static_cast<std::size_t>(index)]
                                                                          : QRectF();
}
QRectF FishHowToEarnCard::ruleRect() const { return layout().rule; }
QRectF FishHowToEarnCard::footerRect() const { return layout().footer; }

void FishHowToEarnCard::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const Layout l = layout();
    QPainterPath card;
    // The widget's background is translucent, so the corners outside this shape show what lies
    // behind.
    card.addRoundedRect(QRectF(rect()), kCornerRadiusPt, kCornerRadiusPt);
    p.fillPath(card, paperColor(PaperInk::cream));

    const QColor ink = paperColor(PaperInk::ink);
    // paint() wants a centre, so half the width is added to put the mark's left edge on the
    // padding line. The title starts 15 + 6 = 21 points further in.
    FishGlyph{kGlyphWidthPt, kGlyphHeightPt, ink}.paint(
        p, QPointF(l.title.left() + kGlyphWidthPt / 2, l.title.center().y()));
    p.setFont(titleFont());
    p.setPen(ink);
    const QRectF titleText = l.title.adjusted(kGlyphWidthPt + kTitleSpacingPt, 0, 0, 0);
    p.drawText(titleText, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, title_);

    for (std::size_t i = 0; i < rows_.size() && i < l.rows.size(); ++i) {
        const QRectF r = l.rows[i];
        const auto& row = rows_[i];
        const double side = QFontMetricsF(symbolFont()).height() * 0.9;
        // Centres the symbol in its 16-point column: a font height of 15 gives a side of 13.5 and
        // 1.25 points on either side.
        drawPaperSymbol(p, row.symbol, QRectF(r.left() + (kSymbolFramePt - side) / 2, r.center().y() - side / 2, side, side),
                        paperColor(PaperInk::brown), bundle_);
        const QString value = paperText(row.value);
        const double valueW = QFontMetricsF(valueFont()).horizontalAdvance(value);
        const double titleLeft = r.left() + kSymbolFramePt + kRowItemSpacingPt;
        // The value gets its full width and the title what remains, elided if need be. The row
        // spans 14 to 278 and the title starts at 38, so a value 100 wide leaves 278 - 100 - 10 -
        // 38 = 130. The clamp covers a value too wide to leave anything.
        const double titleW = std::max(0.0, r.right() - valueW - kMinGapPt - titleLeft);
        p.setFont(rowTitleFont());
        p.setPen(ink);
        p.drawText(QRectF(titleLeft, r.top(), titleW, r.height()), Qt::AlignLeft | Qt::AlignVCenter,
                   QFontMetricsF(rowTitleFont()).elidedText(paperText(row.title), Qt::ElideRight, titleW));
        p.setFont(valueFont());
        p.setPen(paperColor(PaperInk::inkSoft));
        p.drawText(QRectF(r.right() - valueW, r.top(), valueW, r.height()), Qt::AlignRight | Qt::AlignVCenter, value);
    }

    p.fillRect(l.rule, paperColor(PaperInk::inkHairline));
    // Fitted to the same width as in layout(), so the lines break as they did when the height was
    // measured.
    const PaperFittedText footer = paperFitText(footer_, footerFont(), l.footer.width());
    paperDrawFittedText(p, footer, l.footer, Qt::AlignLeft, paperColor(PaperInk::inkSoft));
}

}  // namespace nappaw
