#pragma once
// The paper kit in Qt terms: palette colours, fonts of the type ladder, and text fitted into
// a width the way the kit's controls fit their titles (wrap, shrink, then truncate).
#include <string_view>

#include <memory>

#include <QColor>
#include <QImage>
#include <QPainter>
#include <QFont>
#include <QRectF>
#include <QString>
#include <QStringList>

class QWidget;

#include "paper/MacType.hpp"
#include "paper/PaperInk.hpp"

class QPainter;

namespace nappaw {

QColor paperColor(const PaperColor& colour);

// The pointing hand only while the control can be used. Call at construction and on every
// EnabledChange.
void paperFollowEnabledCursor(QWidget& control);

// The painter of a kit control's paintEvent. While the control is disabled it paints into
// a layer that is composited at the kit's disabled opacity when this goes, so a label over
// its fill fades as one with it.
class PaperControlPainter {
public:
    explicit PaperControlPainter(QWidget& control);
    ~PaperControlPainter();
    PaperControlPainter(const PaperControlPainter&) = delete;
    PaperControlPainter& operator=(const PaperControlPainter&) = delete;

    QPainter& painter() { return layer_ ? *layerPainter_ : widgetPainter_; }

private:
    QPainter widgetPainter_;
    std::unique_ptr<QImage> layer_;
    std::unique_ptr<QPainter> layerPainter_;
};
QString paperText(std::string_view utf8);

// The font of a spec, at its pixel size times `scale`. Rounded faces ask for the rounded Latin
// family first (its heaviest face stands in for black); every face falls back to the CJK
// family for Chinese. Monospaced digits come from the rounded face's even figures.
QFont paperQFont(const PaperFontSpec& spec, double scale = 1);

// Text laid out in a width: at most maxLines lines (0: as many as it needs), shrunk by up to
// minScale before the last line is cut with an ellipsis.
struct PaperFittedText {
    QFont font;
    QStringList lines;
    double scale = 1;
    double lineHeight = 0;
    double width = 0;  // of the widest line
    bool truncated = false;

    double height() const { return lines.size() * lineHeight; }
};

PaperFittedText paperFitText(const QString& text, const QFont& font, double width, int maxLines = 0,
                             double minScale = 1);

// Draws fitted lines in `box`, each aligned by `alignment` (left or centre), the block
// vertically centred; underlined when the font says so.
void paperDrawFittedText(QPainter& painter, const PaperFittedText& text, const QRectF& box, Qt::Alignment alignment,
                         const QColor& colour);

}  // namespace nappaw
